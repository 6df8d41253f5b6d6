#pragma once

#include <string>

#include "os/posix/unique_fd.h"

namespace relay::sim {

// Notes each time a program opens a device, as a board whose reset line
// hangs on the port's DTR or RTS feels it. The system tells of every open of
// the file, whatever name it was opened by; the board's own descriptors,
// opened before, are not counted.
class OpenWatch {
 public:
  // Throws std::system_error when the system cannot watch `device`.
  explicit OpenWatch(const std::string& device);

  // Readable (for poll) when an open has happened since the last TakeOpens.
  int Fd() const { return fd_.Get(); }
  // Whether the device was opened since the last call; never waits.
  bool TakeOpens();

 private:
  os::UniqueFd fd_;
};

}  // namespace relay::sim
