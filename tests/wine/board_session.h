#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <string>

#include "os/posix/unique_fd.h"
#include "sim/simulated_board.h"

namespace wine_board {

// The commands wine_board answers (see wine_board.cpp), over one simulated
// board. Our own descriptor of the board's terminal tells how many bytes
// wait unread there, which is how a flood is known to be read whole.
class BoardSession {
 public:
  explicit BoardSession(sim::SimulatedBoard& board);

  // One command line in, one answer line out.
  std::string Answer(const std::string& line);

 private:
  using Clock = std::chrono::steady_clock;

  std::string Expect(const std::string& text, long timeout_ms);
  std::string Flood(std::size_t size, pid_t pid);
  std::string Idle(pid_t pid, long quiet_ms, long timeout_ms);
  int QueuedBytes() const;

  sim::SimulatedBoard& board_;
  os::UniqueFd slave_;
  std::size_t matched_ = 0;  // received bytes consumed by earlier matches
  Clock::time_point flood_start_{};
  long flood_start_ticks_ = 0;
};

// Received bytes as one line: printable ASCII as is, the rest as \xHH.
std::string Escaped(const std::string& bytes);

// User plus system CPU time of a process, in clock ticks; -1 when it is gone.
long CpuTicks(pid_t pid);

}  // namespace wine_board
