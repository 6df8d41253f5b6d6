/*
 * Reports how fast the board answered, without sending anything: the times come from the session's
 * log. It therefore has to run after the checks whose commands it measures. The times give the
 * verdict, and the verdict picks the sentence that explains it.
 */
#include <cstdio>

#include "board_check/checks.h"
#include "board_check/fill_in.h"
#include "board_check/reply_times.h"
#include "board_check/translation.h"

namespace relay::board_check {
namespace {

std::string Milliseconds(Clock::duration duration) {
  const double ms = std::chrono::duration<double, std::milli>(duration).count();
  char text[32];
  // Two decimals below 10 ms, one from there on: 4.167 gives "4.17 ms", 12.34 gives "12.3 ms".
  std::snprintf(text, sizeof text, ms < 10 ? "%.2f ms" : "%.1f ms", ms);
  return text;
}

std::string Consequence(Verdict verdict) {
  switch (verdict) {
    case Verdict::kPass:
      return Tr("the window's lamps follow its buttons at once");
    case Verdict::kWarn:
      return FillIn(Tr("replies take over {0} ms: the window's lamps lag behind its buttons, "
                       "and scripts wait"),
                    {std::to_string(kSlowReply.count())});
    case Verdict::kFail:
      // Leaves the switch for the return below, which is the text for a late reply.
      break;
  }
  return FillIn(Tr("a reply came after relayctl's bound of {0} ms: relayctl gives up on such a "
                   "reply and reports the command as failed"),
                {std::to_string(RelayctlBound().count())});
}

}  // namespace

CheckResult CheckReplyTime(BoardSession& session, Findings& findings) {
  const ReplyTimes times = TimesOf(ReplySamples(session.Log()));
  CheckResult result;
  result.verdict = VerdictOf(times, RelayctlBound());
  result.sent = FillIn(Tr("every single command of the checks above ({0} answered)"),
                       {std::to_string(times.count)});
  result.received =
      FillIn(Tr("median {0}, p99 {1}, worst {2}; the four bytes take {3} on the "
                "line at {4} baud"),
             {Milliseconds(times.median), Milliseconds(times.p99), Milliseconds(times.worst),
              Milliseconds(LineTime(findings.baud)), findings.baud});
  // With no answers the verdict is also a failure, but Consequence would then speak of a late
  // reply that never came.
  result.meaning = times.count == 0 ? Tr("no command was answered, so there is no time to tell")
                                    : Consequence(result.verdict);
  return result;
}

}  // namespace relay::board_check
