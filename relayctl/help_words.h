#pragma once

// What relayctl's help and usage messages say of this platform's own things:
// how a port is named, what interrupts a command, where simulated boards and
// more reading are. One file per platform defines them (posix/, win32/);
// CMake picks it. Each text that fills whole lines ends in a line end.

#include <string_view>

namespace relay::relayctl {

struct HelpWords {
  std::string_view port_value;            // --port's value in the usage line: "PATH"
  std::string_view port_noun;             // what --port needs: "a device path"
  std::string_view port_example;          // such as "/dev/ttyUSB0"
  std::string_view port_in_json;          // how relayctl names that port in JSON
  std::string_view ports_command;         // the command list's rows for `ports [--all]`
  std::string_view stopped_cycle;         // the rows saying what interrupts pulse and cycle
  std::string_view port_option;           // the option list's rows for --port
  std::string_view ports_output;          // the paragraph of Output on what `ports` prints
  std::string_view interrupted_status;    // the exit status rows of an interrupted command
  std::string_view platform_environment;  // Environment rows of this platform alone
  std::string_view switch_example;        // the first example: a relay switched, then a word
  std::string_view more_reading;          // the last lines: where to read more
};

const HelpWords& ThisPlatformsHelpWords();

}  // namespace relay::relayctl
