/*
 * Maps a relay number to its fixed on or off command text and passes command text to the sender,
 * through Issue with a console entry or through IssueQuiet without one.
 */
#include "protocol/command_set.h"

#include <array>
#include <stdexcept>

namespace relay {

namespace {
constexpr std::array<std::string_view, kRelayCount> kRelayOn = {"#R01", "#R11", "#R21", "#R31"};
constexpr std::array<std::string_view, kRelayCount> kRelayOff = {"#R00", "#R10", "#R20", "#R30"};

// Checks before the cast, since -1 would become a huge unsigned index and the arrays' operator[]
// checks nothing.
std::size_t CheckedRelay(int relay) {
  if (relay < 0 || relay >= kRelayCount) throw std::out_of_range("relay number out of range");
  return static_cast<std::size_t>(relay);
}
}  // namespace

std::string_view commands::RelayOn(int relay) { return kRelayOn[CheckedRelay(relay)]; }
std::string_view commands::RelayOff(int relay) { return kRelayOff[CheckedRelay(relay)]; }

CommandSet::CommandSet(const RelayPanel& panel, ConsoleSink& console, Sender& sender)
    : panel_(panel), console_(console), sender_(sender) {}

std::string_view CommandSet::RelayCommand(int relay) const {
  return panel_.IsShownOff(relay) ? commands::RelayOn(relay) : commands::RelayOff(relay);
}

void CommandSet::Issue(std::string_view command) {
  // Set again for each command, as the echo of received bytes sets its own colour on the console.
  console_.SetInsertColour(ConsoleSent);
  console_.InsertAtCaret(command);
  sender_.Send(command);
}

void CommandSet::IssueQuiet(std::string_view command) { sender_.Send(command); }

}  // namespace relay
