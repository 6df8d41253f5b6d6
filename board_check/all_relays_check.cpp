/*
 * Switches the whole board on and then off, one command each, and passes it only if each command
 * gets its own reply frame and the status asked for next shows the due mask. Both rounds of
 * SwitchAll add to one problem text and share one example, so every problem is told but only the
 * earliest bad exchange is shown.
 */
#include "board_check/checks.h"
#include "board_check/exchange_words.h"
#include "board_check/fill_in.h"
#include "board_check/relay_mask.h"
#include "board_check/translation.h"
#include "protocol/command_set.h"

namespace relay::board_check {
namespace {

constexpr RelayMask kEveryRelay = 0x0F;

// "#TX1" or "#TX0", then a status that must show every relay so.
void SwitchAll(BoardSession& session, std::string_view command, RelayMask due,
               std::string& problems, const ExchangeRecord*& example) {
  const ExchangeRecord& reply = session.Ask(command);
  const std::string frame = ReplyTo(command);
  if (!HasFrame(reply, frame)) {
    // The pointer stays good while the session goes on: its log is a deque, which does not move
    // records when it grows at the end.
    if (!example) example = &reply;
    AddFinding(problems, FillIn(Tr("{0} got {1} where {2} was due: the window's lamps will not "
                                   "follow, and relayctl all fails"),
                                {SentWords(reply), ReceivedWords(reply), "\"" + frame + "\""}));
  }
  // Asked even after a wrong reply, since the relays may have switched all the same.
  const ExchangeRecord& status = session.Ask(commands::kStatus);
  const std::optional<RelayMask> seen = WholeStateOf(status);
  // An empty `seen` equals no mask, not even 0, so an unreadable status counts as a problem.
  if (seen == due) return;
  if (!example) example = &status;
  AddFinding(problems, FillIn(Tr("the status after {0} was {1}, where {2} was due"),
                              {SentWords(reply), seen ? RelayWords(*seen) : ReceivedWords(status),
                               RelayWords(due)}));
}

}  // namespace

CheckResult CheckAllRelays(BoardSession& session, Findings&) {
  std::string problems;
  const ExchangeRecord* example = nullptr;
  // The index the first command's record will have, for a pass to show.
  const std::size_t first = session.Log().size();
  SwitchAll(session, commands::kAllOn, kEveryRelay, problems, example);
  SwitchAll(session, commands::kAllOff, 0, problems, example);
  if (example) return Showing(*example, Verdict::kFail, problems);
  return Showing(session.Log()[first], Verdict::kPass,
                 Tr("\"#TX1\" and \"#TX0\" got \"@TX1\" and \"@TX0\", and the status after each "
                    "agrees: the window's all-on and all-off buttons light the lamps right"));
}

}  // namespace relay::board_check
