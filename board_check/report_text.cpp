/*
 * Builds the text report, and the sentences that the JSON and JUnit reports borrow from it.
 * ReportText puts a heading first, then the check lines, the counts, what was left out, and the
 * state of the relays. Sentences go through Tr before FillIn, because the catalogue is searched by
 * the English template with its {0} still in place; the numbered places let a translation change
 * their order.
 */
#include <cstdio>

#include "board_check/fill_in.h"
#include "board_check/relay_mask.h"
#include "board_check/report.h"
#include "board_check/translation.h"

namespace relay::board_check {
namespace {

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

}  // namespace

// Rounds to the millisecond: 1.2346 s gives "1.235". snprintf cuts at the buffer's size, so a huge
// value cannot run past it.
std::string SecondsText(Clock::duration duration) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", std::chrono::duration<double>(duration).count());
  return text;
}

std::string CheckLine(const CheckResult& result) {
  const std::string verdict(VerdictWord(result.verdict));
  // With nothing sent there is no exchange to quote, so the short form leaves out both sent and
  // got, even if something was received.
  if (result.sent.empty())
    return FillIn(Tr("{0} {1}: {2}"), {verdict, result.name, result.meaning});
  return FillIn(Tr("{0} {1}: sent {2}; got {3}; {4}"),
                {verdict, result.name, result.sent, result.received, result.meaning});
}

// `stop_signal` counts only for kInterrupted; the other ends ignore it.
std::string EndReason(const RunOutcome& outcome, int stop_signal) {
  switch (outcome.end) {
    case RunEnd::kFinished:
      return {};
    case RunEnd::kStoppedAtFailure:
      return Tr("stopped at the first failure; --keep-going runs every check");
    case RunEnd::kNoStatus:
      return Tr("the board gave no status, so nothing else can be checked");
    case RunEnd::kInterrupted:
      return FillIn(Tr("interrupted by signal {0}"), {std::to_string(stop_signal)});
    case RunEnd::kLineLost:
      return Tr("the port did not open again");
  }
  return {};
}

std::string EndWords(const RunOutcome& outcome, int stop_signal) {
  // An interruption is told even when no check was left out: signal 2 after the last check gives
  // "Not run: none (interrupted by signal 2)". Without the second condition that run would look
  // like one that finished.
  if (outcome.not_run.empty() && outcome.end != RunEnd::kInterrupted) return {};
  return FillIn(Tr("Not run: {0} ({1})"),
                {outcome.not_run.empty() ? Tr("none") : Joined(outcome.not_run),
                 EndReason(outcome, stop_signal)});
}

// Three outcomes, tested in this order: the relays were switched back, confirmed or not; the state
// was known but could not be restored; or no state was ever read, so there was nothing to restore.
std::string PutBackWords(const RunOutcome& outcome) {
  if (outcome.put_back) {
    const std::string relays = RelayWords(outcome.put_back->relays);
    if (outcome.put_back->confirmed)
      return FillIn(Tr("Relays put back as they were found: {0}."), {relays});
    return FillIn(Tr("Relays switched back to {0}, as they were found, but the board's status "
                     "does not confirm it."),
                  {relays});
  }
  if (outcome.state_read)
    return Tr(
        "The relays could not be put back: the port is closed; they may be left as the "
        "checks left them.");
  return Tr("The board's state was never read, so no relay was switched.");
}

std::string ReportText(const ReportHeading& heading, const RunOutcome& outcome) {
  std::string text = FillIn(Tr("relay-board-check: {0} at {1} baud"), {heading.port, heading.baud});
  text += '\n';
  for (const CheckResult& result : outcome.results) text += CheckLine(result) + '\n';
  text += FillIn(
      Tr("{0} passed, {1} failed, {2} warnings"),
      {std::to_string(outcome.Count(Verdict::kPass)), std::to_string(outcome.Count(Verdict::kFail)),
       std::to_string(outcome.Count(Verdict::kWarn))});
  text += '\n';
  // Empty words add no line, so a full run has no gap before the note on the relays.
  if (const std::string end = EndWords(outcome, heading.stop_signal); !end.empty())
    text += end + '\n';
  return text + PutBackWords(outcome) + '\n';
}

}  // namespace relay::board_check
