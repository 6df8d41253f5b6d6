/*
 * Judges the bytes besides frames in the turns already in the session's log and sends nothing
 * itself, so its result depends on which checks ran before it. With no such bytes it reports how
 * many turns it looked at; otherwise it warns, but does not fail, and shows one turn as the
 * example.
 */
#include <vector>

#include "board_check/checks.h"
#include "board_check/exchange_words.h"
#include "board_check/extra_bytes.h"
#include "board_check/fill_in.h"
#include "board_check/readable_bytes.h"
#include "board_check/translation.h"

namespace relay::board_check {

CheckResult CheckOnlyFrames(BoardSession& session, Findings&) {
  const ExtraBytes extra = FindExtraBytes(session.Log());
  if (!extra.example) {
    CheckResult result;
    result.sent = FillIn(Tr("every command of the checks above ({0} turns)"),
                         {std::to_string(session.Log().size())});
    result.received = Tr("frames alone");
    result.meaning =
        Tr("the board sends nothing but frames: the window's console shows its "
           "replies and nothing else");
    return result;
  }
  std::vector<std::string> kinds;
  if (extra.echo) kinds.push_back(Tr("an echo of what was sent"));
  if (extra.line_ending) kinds.push_back(Tr("line endings (0x0D, 0x0A)"));
  if (!extra.other.empty())
    kinds.push_back(FillIn(Tr("other bytes ({0})"), {ReadableBytes(extra.other)}));
  // The turn shown is the first with extra bytes, while the kinds are gathered from the whole log,
  // so a kind named here may not appear in that turn.
  return Showing(*extra.example, Verdict::kWarn,
                 FillIn(Tr("bytes besides the frames: {0}; the window still finds the frames "
                           "among them, but shows these bytes in its console"),
                        {JoinWithAnd(kinds)}));
}

}  // namespace relay::board_check
