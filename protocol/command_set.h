#pragma once

#include <string_view>

#include "protocol/console_sink.h"
#include "protocol/relay_panel.h"
#include "protocol/sender.h"

namespace relay {

// The fixed commands, plain ASCII, sent without terminator or checksum.
namespace commands {
inline constexpr std::string_view kAllOn = "#TX1";
inline constexpr std::string_view kAllOff = "#TX0";
inline constexpr std::string_view kStatus = "#TST";
inline constexpr std::string_view kTestByte = "#";
inline constexpr std::string_view kTestLine = "AT\r\n";
std::string_view RelayOn(int relay);   // "#R01" .. "#R31"
std::string_view RelayOff(int relay);  // "#R00" .. "#R30"
}  // namespace commands

// Picks and sends commands. Sending never changes the panel: only the board's
// reply does, through the reply recogniser.
class CommandSet {
 public:
  CommandSet(const RelayPanel& panel, ConsoleSink& console, Sender& sender);

  // The command a press of the relay's button asks for, read from its caption
  // at this moment; a second press before the reply asks for the same again.
  std::string_view RelayCommand(int relay) const;

  // Logs the command in purple at the console's caret, then sends it in one write.
  void Issue(std::string_view command);
  // Sends without logging.
  void IssueQuiet(std::string_view command);

 private:
  const RelayPanel& panel_;
  ConsoleSink& console_;
  Sender& sender_;
};

}  // namespace relay
