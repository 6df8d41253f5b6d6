// wine_board: the simulated board that the Wine stages run the Windows
// programs against (scripts/test-wine-panel.sh, bench/win32/). It plays the
// board on a pseudo-terminal as relay-board-sim does, prints the device's
// path, then answers commands on standard input, one a line, each with one
// line on standard output, so that a shell script can see what a program
// under Wine sent and time what the board sent it:
//
//   expect TEXT MS     "ok" once TEXT was received after the last match,
//                      else "timeout BYTES" with what came since (escaped)
//   received           "received BYTES": every byte received so far
//   mask               "mask M": the relays as the board holds them (0..15)
//   flood N PID...     "flood M": N bytes of frames and noise queued, M the
//                      relays' state after them; the processes' CPU time is
//                      read now: the program under test first, then those
//                      it works through (Wine's server, the X server)
//   idle QUIET MS      "idle SECONDS CPU ALL": the flood was read whole (the
//                      port's input queue empty) and the processes used no
//                      CPU for QUIET ms; SECONDS from the flood to their
//                      last busy moment, CPU the program's CPU seconds since
//                      the flood, ALL theirs together; or "busy ..." after
//                      MS ms
//   quit
//
// Usage: wine_board [--state MASK]
#include <iostream>
#include <string>

#include "sim/simulated_board.h"
#include "tests/wine/board_session.h"

int main(int argc, char** argv) {
  relay::sim::BoardOptions options;
  if (argc == 3 && std::string(argv[1]) == "--state") {
    options.initial_mask = static_cast<relay::sim::RelayMask>(std::stoul(argv[2]) & 15U);
  } else if (argc != 1) {
    std::cerr << "usage: wine_board [--state MASK]\n";
    return 2;
  }
  try {
    relay::sim::SimulatedBoard board(options);
    relay::testing::BoardSession session(board);
    std::cout << board.SlavePath() << std::endl;
    std::string line;
    while (std::getline(std::cin, line) && line != "quit") {
      std::cout << session.Answer(line) << std::endl;
    }
  } catch (const std::exception& error) {
    std::cerr << "wine_board: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
