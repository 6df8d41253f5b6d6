/*
 * Sends the same switch-on command twice, with a status read after each, to check that the second
 * gets the same reply and changes nothing. The replies and the two statuses are judged apart, so
 * one run can report both problems. The second exchange is the one shown, pass or fail.
 */
#include "board_check/checks.h"
#include "board_check/exchange_words.h"
#include "board_check/fill_in.h"
#include "board_check/relay_mask.h"
#include "board_check/translation.h"
#include "protocol/command_set.h"

namespace relay::board_check {
namespace {

// The window sends a relay's command again when its button is pressed twice
// before the board has answered, so the second must change nothing.
constexpr int kRelay = 1;

}  // namespace

CheckResult CheckRepeat(BoardSession& session, Findings&) {
  const std::string_view command = commands::RelayOn(kRelay);
  const std::string frame = ReplyTo(command);
  const ExchangeRecord& first = session.Ask(command);
  const std::optional<RelayMask> once = WholeStateOf(session.Ask(commands::kStatus));
  const ExchangeRecord& second = session.Ask(command);
  const std::optional<RelayMask> twice = WholeStateOf(session.Ask(commands::kStatus));
  // Switched off before anything is judged, so that every return below leaves the relay off.
  session.Ask(commands::RelayOff(kRelay));
  std::string problems;
  if (!HasFrame(first, frame) || !HasFrame(second, frame))
    AddFinding(problems, FillIn(Tr("the replies were {0} and {1}, where {2} was due twice: "
                                   "relayctl on {3} fails on a relay that is on already"),
                                {ReceivedWords(first), ReceivedWords(second), "\"" + frame + "\"",
                                 std::to_string(kRelay)}));
  // A board that toggles would go from 0x04 to 0x00 with the other relays off, and fail here. A
  // status missing on one side only also counts as a change; missing on both sides, it does not.
  if (once != twice)
    AddFinding(problems,
               FillIn(Tr("the second {0} changed the status from {1} to {2}: the window sends a "
                         "command twice when its button is pressed twice before the reply, and "
                         "the relay then ends up wrong"),
                      {SentWords(second), once ? RelayWords(*once) : Tr("nothing"),
                       twice ? RelayWords(*twice) : Tr("nothing")}));
  if (!problems.empty()) return Showing(second, Verdict::kFail, problems);
  return Showing(second, Verdict::kPass,
                 FillIn(Tr("{0} sent twice got {1} twice and left the status as it was: a "
                           "button pressed twice before the reply does no harm"),
                        {SentWords(second), "\"" + frame + "\""}));
}

}  // namespace relay::board_check
