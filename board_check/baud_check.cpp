/*
 * Reopens the port at each speed of the window's list, asks for a status there and reports the
 * speeds that gave one. It fails only when none did. The port goes back to the run's own speed
 * before the result is written, because later turns use the same session.
 */
#include <array>
#include <string_view>
#include <vector>

#include "board_check/checks.h"
#include "board_check/exchange_words.h"
#include "board_check/fill_in.h"
#include "board_check/relay_mask.h"
#include "board_check/translation.h"
#include "protocol/command_set.h"
#include "serial/window_bauds.h"

namespace relay::board_check {
namespace {

// Whether a status comes at this speed, waiting as long as relayctl would.
bool AnswersAt(BoardSession& session, const std::string& baud) {
  // A speed the port will not open at counts as unanswered; the next Reopen starts afresh.
  if (session.Reopen(baud)) return false;
  // The first frame ends the turn, whatever it says, so WholeStateOf has to decide whether it was
  // a status.
  const ExchangeRecord& record = session.Take({.writes = {std::string(commands::kStatus)},
                                               .done = FrameCount(1),
                                               .patience = RelayctlBound()});
  return WholeStateOf(record).has_value();
}

}  // namespace

CheckResult CheckBauds(BoardSession& session, Findings& findings) {
  std::vector<std::string> answered;
  for (const std::string_view baud : serial::kWindowBauds)
    if (AnswersAt(session, std::string(baud))) answered.emplace_back(baud);
  // Without a port no later turn can work, so this throws instead of returning a result.
  if (const std::error_code why = session.Reopen(findings.baud)) throw LineLost(why);
  CheckResult result;
  result.sent = FillIn(Tr("\"#TST\" at each speed of the window's list ({0})"),
                       {JoinWithAnd(std::vector<std::string>(serial::kWindowBauds.begin(),
                                                             serial::kWindowBauds.end()))});
  if (answered.empty()) {
    result.verdict = Verdict::kFail;
    result.received = Tr("no status at any of them");
    result.meaning = Tr("the window cannot talk to this board at any speed it offers");
    return result;
  }
  result.received = FillIn(Tr("a status at {0} baud"), {JoinWithAnd(answered)});
  result.meaning = Tr("choose one of these speeds in the window");
  return result;
}

}  // namespace relay::board_check
