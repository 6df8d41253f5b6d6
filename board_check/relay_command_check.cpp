/*
 * Switches each relay on and off, reading the status after each command, and works out from the
 * changes which status bit belongs to which relay. Run gathers replies and changed bits first,
 * then JudgeReplies and JudgeOrder turn them into findings. The answered commands and the bit
 * order go into Findings, where PutBack later reads the order. The relays should all be off at the
 * start, since a relay already on shows no change when switched on. Pointers to the session's
 * records are held throughout, so those must stay in place.
 */
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "board_check/checks.h"
#include "board_check/exchange_words.h"
#include "board_check/fill_in.h"
#include "board_check/relay_mask.h"
#include "board_check/translation.h"
#include "protocol/command_set.h"

namespace relay::board_check {
namespace {

class RelayCommandsCheck {
 public:
  RelayCommandsCheck(BoardSession& session, Findings& findings)
      : session_(session), findings_(findings) {}

  CheckResult Run() {
    const std::optional<RelayMask> before = Status();
    for (int relay = 0; relay < kRelayCount; ++relay) {
      const std::optional<RelayMask> on = Switch(commands::RelayOn(relay));
      // The exclusive or leaves the bits that changed: from 0x00 to 0x08 gives 0x08 for relay 0.
      // The baseline is read once, so a relay that stays on shows up in later entries too: with
      // relay 0 stuck, relay 1 gives 0x0C instead of 0x04.
      if (before && on) seen_[relay] = static_cast<RelayMask>(*on ^ *before);
      const std::optional<RelayMask> off = Switch(commands::RelayOff(relay));
      // Both masks are in the board's own bit order, so this comparison holds whatever that order
      // is.
      if (before && off && *off != *before) BackNotSeen(relay, *before, *off);
      if (!before || !on || !off) NoStatus();
    }
    JudgeReplies();
    JudgeOrder();
    if (problems_.empty()) return Passed();
    // Every path that adds a finding sets example_ first, so it is not null here.
    CheckResult result = Showing(*example_, Verdict::kFail, problems_);
    if (!shown_sent_.empty()) {
      result.sent = shown_sent_;
      result.received = shown_received_;
    }
    return result;
  }

 private:
  std::optional<RelayMask> Status() {
    // Kept so that a finding can quote the exchange even when it held no whole status.
    last_status_ = &session_.Ask(commands::kStatus);
    return WholeStateOf(*last_status_);
  }

  // The command, its frame judged, then the status after it.
  std::optional<RelayMask> Switch(std::string_view command) {
    const ExchangeRecord& reply = session_.Ask(command);
    if (!first_reply_) first_reply_ = &reply;
    if (HasFrame(reply, ReplyTo(command))) {
      findings_.answered.emplace_back(command);
    } else {
      if (!example_) example_ = &reply;
      unanswered_.push_back(SentWords(reply));
      // The third character of a command is the relay's digit: "#R21" gives 2, whose window bit is
      // 0x02.
      unanswered_relays_ = static_cast<RelayMask>(unanswered_relays_ | WindowBit(command[2] - '0'));
    }
    const std::optional<RelayMask> status = Status();
    // Set here and not in Status(), so that it is the status after the first command, not the
    // baseline read before it.
    if (!first_status_) first_status_ = last_status_;
    return status;
  }

  void BackNotSeen(int relay, RelayMask before, RelayMask after) {
    Problem(*last_status_, FillIn(Tr("after {0} the status says {1}, where it said {2} before the "
                                     "relay was switched on"),
                                  {"\"" + std::string(commands::RelayOff(relay)) + "\"",
                                   RelayWords(after), RelayWords(before)}));
  }

  void NoStatus() {
    // One finding is enough for the whole run, however many statuses are missing.
    if (!status_missing_)
      Problem(*last_status_,
              FillIn(Tr("a status after a relay command got {0}"), {ReceivedWords(*last_status_)}));
    status_missing_ = true;
  }

  void JudgeReplies() {
    if (unanswered_.empty()) return;
    AddFinding(problems_, FillIn(Tr("no frame of its own came for {0}: the window's lamps for {1} "
                                    "will not follow the buttons, and relayctl fails on them"),
                                 {JoinWithAnd(unanswered_), RelaysNamed(unanswered_relays_)}));
  }

  void JudgeOrder() {
    // With a status missing, seen_ may have gaps that would look like a wrong order. bit_order is
    // then left as it was, and PutBack uses the window's order if none is set.
    if (status_missing_) return;
    const std::optional<BitOrder> order = OrderOf(seen_);
    if (!order) {
      // Must come before any Problem call: that sets example_, and ShowFirstSwitch does nothing
      // once there is an example.
      ShowFirstSwitch();
      return NotOneBitEach();
    }
    // Stored even when it is not the window's, because PutBack needs it to read the found status.
    findings_.bit_order = order;
    if (order->IsWindows()) return;
    ShowFirstSwitch();
    Problem(*first_status_, FillIn(Tr("the status bits are {0}, where the window takes bit 3 for "
                                      "relay 0 and bit 0 for relay 3: {1}"),
                                   {OrderWords(*order), WindowEffect(*order)}));
  }

  // A status's bits are seen against the command before it.
  void ShowFirstSwitch() {
    if (example_) return;
    shown_sent_ =
        FillIn(Tr("{0}, then {1}"), {SentWords(*first_reply_), SentWords(*first_status_)});
    shown_received_ =
        FillIn(Tr("{0}, then {1}"), {ReceivedWords(*first_reply_), ReceivedWords(*first_status_)});
  }

  void NotOneBitEach() {
    for (int relay = 0; relay < kRelayCount; ++relay) {
      const RelayMask changed = seen_[static_cast<std::size_t>(relay)];
      // A relay whose own bit alone changed is skipped. If relay 1 changed 0x0C, the finding names
      // relays 0 and 1 where relay 1 was due.
      if (changed == WindowBit(relay)) continue;
      Problem(*first_status_,
              FillIn(Tr("switching relay {0} on changed {1} in the status, as the window reads "
                        "it, where {2} was due"),
                     {std::to_string(relay), RelaysNamed(changed), RelaysNamed(WindowBit(relay))}));
    }
  }

  void Problem(const ExchangeRecord& record, const std::string& problem) {
    if (!example_) example_ = &record;
    AddFinding(problems_, problem);
  }

  CheckResult Passed() const {
    const std::string status = ReceivedWords(*first_status_);
    return Showing(*first_reply_, Verdict::kPass,
                   FillIn(Tr("each of the eight relay commands got its frame, and the status "
                             "after each agrees bit by bit (after \"#R01\": {0}): the window's "
                             "lamps follow every relay"),
                          {status}));
  }

  BoardSession& session_;
  Findings& findings_;
  // Status bits that changed when each relay was switched on, by relay number.
  std::array<RelayMask, kRelayCount> seen_{};
  const ExchangeRecord* last_status_ = nullptr;
  const ExchangeRecord* first_status_ = nullptr;
  const ExchangeRecord* first_reply_ = nullptr;
  const ExchangeRecord* example_ = nullptr;
  bool status_missing_ = false;
  std::vector<std::string> unanswered_;
  RelayMask unanswered_relays_ = 0;
  std::string problems_;
  std::string shown_sent_;  // when set, what the result shows instead of the example
  std::string shown_received_;
};

}  // namespace

CheckResult CheckRelayCommands(BoardSession& session, Findings& findings) {
  // Run only appends to this list, so commands from an earlier run would otherwise stay in it.
  findings.answered.clear();
  return RelayCommandsCheck(session, findings).Run();
}

}  // namespace relay::board_check
