#pragma once

#include <string>

#include "os/posix/unique_fd.h"

namespace relay::sim {

using relay::os::UniqueFd;

// A pseudo-terminal pair standing in for a serial line. The board talks on
// the master; clients open the slave by its path as they would a real port.
//
// We keep our own slave descriptor open for the pair's whole life: while any
// slave descriptor is open the master never sees EIO or a hang-up, so a
// client may close and reopen the port and find the board still there. We
// never lock the slave (no flock, no TIOCEXCL), so clients can take it.
class PseudoTerminal {
 public:
  // Opens the pair, puts the slave in raw mode, makes the master
  // non-blocking; both close-on-exec. Throws std::system_error on failure.
  PseudoTerminal();

  int MasterFd() const { return master_.Get(); }
  int SlaveFd() const { return slave_.Get(); }
  const std::string& SlavePath() const { return slave_path_; }

  // Closes the master: clients on the slave see a hang-up, as when a device
  // is unplugged. Our own slave descriptor does not hold the line up.
  void HangUp() { master_.Reset(); }

 private:
  UniqueFd master_;
  UniqueFd slave_;
  std::string slave_path_;
};

}  // namespace relay::sim
