// relay-board-check's help as Windows users read it: COM ports, the
// console's Ctrl+C and Ctrl+Break, and the read-me beside the program. No
// simulator or manual page: the Windows package has neither.
#include "board_check/help_words.h"
#include "board_check/translation.h"

namespace relay::board_check {

const CheckHelpWords& ThisPlatformsCheckHelpWords() {
  static constexpr CheckHelpWords kWords{
      .port_value = "COMn",
      .stop_requests = "(Ctrl+C, Ctrl+Break)",
      .empty_port = ToTranslate("--port needs a COM port, such as {0}"),
      .port_option = ToTranslate(
          "  --port COMn     the serial port the board is on, such as COM3 (or \\\\.\\COM3)\n"),
      .interrupted_status =
          ToTranslate("  130  interrupted by Ctrl+C (149 by Ctrl+Break), after putting the relays\n"
                      "       back\n"),
      .without_board = "",
      .more_reading = ToTranslate(
          "See README.txt (in Portuguese LEIA-ME.txt), beside relay-board-check.exe.\n"),
  };
  return kWords;
}

}  // namespace relay::board_check
