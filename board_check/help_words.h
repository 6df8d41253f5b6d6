#pragma once

// What relay-board-check's help and usage messages say of this platform's
// own things: how a port is named, what interrupts a check, what there is to
// try without a board and where to read more. One file per platform defines
// them (posix/, win32/); CMake picks it. The texts in English are marked for
// the catalogues, which hold every platform's, and go through Tr where they
// are shown. Each text that fills whole lines ends in a line end.

#include <string_view>

namespace relay::board_check {

struct CheckHelpWords {
  std::string_view port_value;     // --port's value in the usage line: "DEV"
  std::string_view stop_requests;  // what interrupts a check: "(SIGINT, SIGTERM, SIGHUP)"
  const char* empty_port;          // the usage error of an empty --port; {0} an example port
  const char* port_option;         // the option list's rows for --port
  const char* interrupted_status;  // the exit status rows of an interrupted check
  const char* without_board;       // the paragraph on trying it without a board, or ""
  const char* more_reading;        // the last lines: where to read more
};

const CheckHelpWords& ThisPlatformsCheckHelpWords();

}  // namespace relay::board_check
