// relay-board-check's help as Linux users read it: device paths, signals,
// the simulator and the manual page.
#include "board_check/help_words.h"
#include "board_check/translation.h"

namespace relay::board_check {

// The words are static, so the returned reference stays valid for the whole run. "{0}" in
// empty_port is left for the caller to fill in. "DEV" stands both in port_value and in the text of
// port_option, so change both together. Each help text brings its own line ends, and without_board
// also the blank line after it.
const CheckHelpWords& ThisPlatformsCheckHelpWords() {
  static constexpr CheckHelpWords kWords{
      .port_value = "DEV",
      .stop_requests = "(SIGINT, SIGTERM, SIGHUP)",
      .empty_port = ToTranslate("--port needs a device path, such as {0}"),
      .port_option =
          ToTranslate("  --port DEV      the serial port the board is on, such as /dev/ttyUSB0\n"),
      .interrupted_status = ToTranslate(
          "  130  interrupted by Ctrl-C (128 + the signal), after putting the relays back\n"),
      .without_board = ToTranslate(
          "Without a board, try it on relay-board-sim, whose --fault NAME plays firmware\n"
          "with one common mistake.\n"
          "\n"),
      .more_reading = ToTranslate(
          "See relay-board-check(1), and docs/board-check.md for what each finding means\n"
          "for the panel.\n"),
  };
  return kWords;
}

}  // namespace relay::board_check
