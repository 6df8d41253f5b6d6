#include "board_check/checks.h"
#include "board_check/exchange_words.h"
#include "board_check/fill_in.h"
#include "board_check/relay_mask.h"
#include "board_check/translation.h"
#include "protocol/command_set.h"

namespace relay::board_check {
namespace {

// Some relays on and some off, so that a board that starts afresh shows.
constexpr int kFirstOn = 0;
constexpr int kSecondOn = 2;

// A board that restarts when the port opens may miss the first status while
// it starts up; it has as long again for a second one.
std::optional<RelayMask> StatusAfterOpening(BoardSession& session, const ExchangeRecord*& record) {
  record = &session.Ask(commands::kStatus);
  if (const auto seen = WholeStateOf(*record)) return seen;
  record = &session.Ask(commands::kStatus);
  return WholeStateOf(*record);
}

}  // namespace

CheckResult CheckReopen(BoardSession& session, Findings& findings) {
  session.Ask(commands::RelayOn(kFirstOn));
  session.Ask(commands::RelayOn(kSecondOn));
  const std::optional<RelayMask> before = WholeStateOf(session.Ask(commands::kStatus));
  if (const std::error_code why = session.Reopen(findings.baud)) throw LineLost(why);
  const ExchangeRecord* record = nullptr;
  const std::optional<RelayMask> after = StatusAfterOpening(session, record);
  session.Ask(commands::kAllOff);
  CheckResult result;
  if (after && after == before) {
    result = Showing(*record, Verdict::kPass,
                     Tr("the relays kept their state while the port was closed and opened "
                        "again: opening the port in the window or in relayctl leaves them be"));
  } else {
    const std::string now = after ? RelayWords(*after) : ReceivedWords(*record);
    result = Showing(
        *record, Verdict::kFail,
        FillIn(Tr("after the port was closed and opened again the status was {0}, where it was "
                  "{1} before: the board resets when the port is opened, the usual cause being "
                  "a DTR or RTS line wired to its reset; every time the window or relayctl "
                  "opens the port, the relays drop"),
               {now, before ? RelayWords(*before) : Tr("nothing")}));
  }
  result.sent = FillIn(Tr("\"#R01\" and \"#R21\", the port closed and opened again, then {0}"),
                       {SentWords(*record)});
  return result;
}

}  // namespace relay::board_check
