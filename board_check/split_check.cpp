/*
 * Finds out whether the board joins a command that arrives in two writes. It sends relay 0's on
 * command with a pause after the second byte, looks for the reply due to the whole command, and
 * asks for the relay off again. A missing reply is a warning, not a failure.
 */
#include <chrono>

#include "board_check/checks.h"
#include "board_check/exchange_words.h"
#include "board_check/fill_in.h"
#include "board_check/readable_bytes.h"
#include "board_check/translation.h"
#include "protocol/command_set.h"

namespace relay::board_check {

CheckResult CheckSplit(BoardSession& session, Findings&) {
  constexpr std::chrono::milliseconds kGap{50};
  const std::string command(commands::RelayOn(0));
  const std::string first = command.substr(0, 2);
  const std::string rest = command.substr(2);
  const std::string due = ReplyTo(command);
  const ExchangeRecord& record =
      session.Take({.writes = {first, rest}, .pause = kGap, .done = FrameText(due)});
  // Asked before the verdict is chosen, so it happens on both paths. `record` is read after it, so
  // the session must keep that earlier record in place.
  session.Ask(commands::RelayOff(0));
  CheckResult result;
  if (HasFrame(record, due)) {
    result = Showing(record, Verdict::kPass,
                     Tr("a command that came in two parts still got its reply: tools that "
                        "write byte by byte work with this board"));
  } else {
    result = Showing(record, Verdict::kWarn,
                     FillIn(Tr("no {0} came: the board loses a command that comes in two parts; "
                               "the window writes whole commands, so it is not affected, but a "
                               "terminal typed into or a script writing byte by byte is"),
                            {"\"" + due + "\""}));
  }
  // Set after both branches, so the report shows the two parts and the gap whatever the verdict.
  result.sent = FillIn(Tr("{0}, then {1} ms later {2}"),
                       {ReadableBytes(first), std::to_string(kGap.count()), ReadableBytes(rest)});
  return result;
}

}  // namespace relay::board_check
