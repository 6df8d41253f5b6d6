#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "os/posix/unique_fd.h"
#include "sim/simulated_board.h"

namespace relay::testing {

// The commands wine_board answers (see wine_board.cpp), over one simulated
// board. Our own descriptor of the board's terminal tells how many bytes
// wait unread there, which is how a flood is known to be read whole.
class BoardSession {
 public:
  explicit BoardSession(relay::sim::SimulatedBoard& board);

  // One command line in, one answer line out.
  std::string Answer(const std::string& line);

 private:
  using Clock = std::chrono::steady_clock;

  std::string Expect(const std::string& text, long timeout_ms);
  std::string Flood(std::size_t size, std::vector<pid_t> watched);
  std::string Idle(long quiet_ms, long timeout_ms);
  std::string CpuSince(const std::vector<long>& ticks) const;
  int QueuedBytes() const;

  relay::sim::SimulatedBoard& board_;
  relay::os::UniqueFd slave_;
  std::size_t matched_ = 0;  // received bytes consumed by earlier matches
  Clock::time_point flood_start_{};
  // The program under test first, then the processes it works through.
  std::vector<pid_t> watched_;
  std::vector<long> flood_start_ticks_;
};

// Received bytes as one line: printable ASCII as is, the rest as \xHH.
std::string Escaped(const std::string& bytes);

// User plus system CPU time of each process, in clock ticks; -1 for one
// that is gone.
std::vector<long> CpuTicks(const std::vector<pid_t>& pids);

}  // namespace relay::testing
