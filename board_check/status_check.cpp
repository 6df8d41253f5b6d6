#include "board_check/checks.h"
#include "board_check/exchange_words.h"
#include "board_check/fill_in.h"
#include "board_check/relay_mask.h"
#include "board_check/translation.h"
#include "protocol/command_set.h"

namespace relay::board_check {
namespace {

// What the mask of 0 looks like in a status reply, by the window's rule.
constexpr std::string_view kIgnoredAllOff = "@TS@";

CheckResult NoStatus(const ExchangeRecord& record) {
  std::string meaning =
      record.received.empty() ? NoReplyWords() : Tr("nothing the window reads as a status");
  meaning +=
      Tr(": the window's lamps will not follow this board and relayctl status fails; "
         "check the speed (--baud), the cable, and that the firmware answers \"#TST\"");
  return Showing(record, Verdict::kFail, meaning);
}

std::string FoundWords(const Frame& frame) {
  return FillIn(Tr("as found, the window shows {0}"), {RelayWords(*MaskOf(frame.relays))});
}

// The status of a board whose relays are all off: "@TX0", or "@TS@", which
// the window ignores and which `record` then shows; else `shown` does.
CheckResult AllOffForm(const ExchangeRecord& record, const Frame& frame, std::string meaning,
                       const ExchangeRecord& shown) {
  if (frame.text == kIgnoredAllOff) {
    AddFinding(meaning, Tr("with every relay off the board answers \"@TS@\": the window ignores a "
                           "status of mask 0, so its lamps will not show every relay off "
                           "(relayctl reads it as all off); \"@TX0\" is the form the window "
                           "shows"));
    return Showing(record, Verdict::kWarn, meaning);
  }
  AddFinding(meaning, FillIn(Tr("with every relay off the board answers {0}, which the window "
                                "shows as every relay off"),
                             {"\"" + frame.text + "\""}));
  return Showing(shown, Verdict::kPass, meaning);
}

}  // namespace

CheckResult CheckStatus(BoardSession& session, Findings& findings) {
  const ExchangeRecord& as_found = session.Ask(commands::kStatus);
  const auto frame = WholeStateFrame(as_found);
  if (!frame) return NoStatus(as_found);
  findings.found = *frame;
  if (MaskOf(frame->relays) == 0) return AllOffForm(as_found, *frame, {}, as_found);
  // The reply to "#TX0" is for the all-relays check to judge.
  session.Ask(commands::kAllOff);
  const ExchangeRecord& all_off = session.Ask(commands::kStatus);
  const auto off_frame = WholeStateFrame(all_off);
  if (off_frame && MaskOf(off_frame->relays) == 0)
    return AllOffForm(all_off, *off_frame, FoundWords(*frame), as_found);
  std::string meaning = FoundWords(*frame);
  AddFinding(meaning, FillIn(Tr("its status with every relay off was not seen: after \"#TX0\" it "
                                "answered {0}"),
                             {ReceivedWords(all_off)}));
  return Showing(as_found, Verdict::kPass, meaning);
}

}  // namespace relay::board_check
