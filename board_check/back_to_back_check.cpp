/*
 * Sends three relay-on commands in a single write and compares the reply texts with the three due,
 * in order. On a mismatch, Unanswered goes through both lists to name the commands left without a
 * reply in its place; where that singles none out, the finding quotes both lists instead.
 */
#include <vector>

#include "board_check/checks.h"
#include "board_check/exchange_words.h"
#include "board_check/fill_in.h"
#include "board_check/translation.h"
#include "protocol/command_set.h"

namespace relay::board_check {
namespace {

// Relays 0, 1 and 2 on, one right behind the other.
const std::vector<std::string> kCommands = {std::string(commands::RelayOn(0)),
                                            std::string(commands::RelayOn(1)),
                                            std::string(commands::RelayOn(2))};

std::string Quoted(const std::vector<std::string>& texts) {
  std::vector<std::string> quoted;
  for (const std::string& text : texts) quoted.push_back("\"" + text + "\"");
  return JoinWithAnd(quoted);
}

// The commands whose replies did not come, in order; the replies that came
// are matched to the commands in turn, so one out of place counts as lost.
std::vector<std::string> Unanswered(const std::vector<std::string>& replies) {
  // `next` moves only on a match. If only the first and third commands are answered, the first
  // takes reply 0, the second does not match reply 1 and is listed, and the third then takes reply
  // 1.
  std::vector<std::string> missing;
  std::size_t next = 0;
  for (const std::string& command : kCommands) {
    if (next < replies.size() && replies[next] == ReplyTo(command)) {
      ++next;
    } else {
      missing.push_back(command);
    }
  }
  return missing;
}

}  // namespace

CheckResult CheckBackToBack(BoardSession& session, Findings&) {
  std::string together;
  std::vector<std::string> due;
  for (const std::string& command : kCommands) {
    together += command;
    due.push_back(ReplyTo(command));
  }
  // Waits for three frames of any text, so wrong ones are brought back for comparison too; with
  // fewer, the turn lasts its whole patience.
  const ExchangeRecord& record =
      session.Take({.writes = {together}, .done = FrameCount(kCommands.size())});
  const std::vector<std::string> replies = record.FrameTexts();
  // Switches the relays off again whatever came back; the replies were taken out before this turn.
  session.Ask(commands::kAllOff);
  if (replies == due)
    return Showing(record, Verdict::kPass,
                   Tr("three commands in one write got their three replies, in order: the "
                      "window may send commands as fast as they are clicked"));
  // Empty when the three due replies came first and more frames followed; all three when the first
  // reply fits none of the commands, or there is no reply.
  const std::vector<std::string> missing = Unanswered(replies);
  const std::string found =
      missing.empty() || missing.size() == kCommands.size()
          ? FillIn(Tr("the replies were {0}, where {1} were due in that order"),
                   {replies.empty() ? Tr("none") : Quoted(replies), Quoted(due)})
          : FillIn(Tr("no reply in its place for {0}"), {Quoted(missing)});
  return Showing(record, Verdict::kFail,
                 found + Tr(": the board loses or reorders a command that comes right behind "
                            "another; the window sends commands as fast as they are clicked, "
                            "and relayctl's next command can be lost the same way"));
}

}  // namespace relay::board_check
