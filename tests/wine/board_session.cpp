#include "tests/wine/board_session.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>
#include <thread>

namespace relay::testing {

namespace {

constexpr auto kPollStep = std::chrono::milliseconds(10);

relay::os::UniqueFd OpenWatcher(const std::string& path) {
  // Never read: it only asks how much waits unread, so it takes no byte
  // from the program under test.
  relay::os::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.Valid()) throw std::system_error(errno, std::generic_category(), "open " + path);
  return fd;
}

double Seconds(std::chrono::steady_clock::duration duration) {
  return std::chrono::duration<double>(duration).count();
}

std::vector<pid_t> Pids(std::istream& words) {
  std::vector<pid_t> pids;
  pid_t pid = 0;
  while (words >> pid) pids.push_back(pid);
  return pids;
}

long CpuTicksOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t name_end = all.rfind(')');
  if (name_end == std::string::npos) return -1;
  std::istringstream fields(all.substr(name_end + 2));
  std::string field;
  long utime = 0;
  long stime = 0;
  // After the name: state is field 3; utime and stime are 14 and 15.
  for (int index = 3; index < 14; ++index) fields >> field;
  if (!(fields >> utime >> stime)) return -1;
  return utime + stime;
}

}  // namespace

BoardSession::BoardSession(relay::sim::SimulatedBoard& board)
    : board_(board), slave_(OpenWatcher(board.SlavePath())) {}

std::string BoardSession::Answer(const std::string& line) {
  std::istringstream words(line);
  std::string command;
  words >> command;
  if (command == "received") return "received " + Escaped(board_.Received());
  if (command == "mask") return "mask " + std::to_string(board_.Mask());
  if (command == "expect") {
    std::string text;
    long timeout_ms = 0;
    if (words >> text >> timeout_ms) return Expect(text, timeout_ms);
  } else if (command == "flood") {
    std::size_t size = 0;
    if (words >> size) return Flood(size, Pids(words));
  } else if (command == "idle") {
    long quiet_ms = 0;
    long timeout_ms = 0;
    if (words >> quiet_ms >> timeout_ms && !watched_.empty()) return Idle(quiet_ms, timeout_ms);
  }
  return "error: cannot read '" + line + "'";
}

std::string BoardSession::Expect(const std::string& text, long timeout_ms) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  std::string received = board_.Received();
  std::size_t found = received.find(text, matched_);
  while (found == std::string::npos && Clock::now() < deadline) {
    std::this_thread::sleep_for(kPollStep);
    received = board_.Received();
    found = received.find(text, matched_);
  }
  if (found == std::string::npos) return "timeout " + Escaped(received.substr(matched_));
  matched_ = found + text.size();
  return "ok";
}

std::string BoardSession::Flood(std::size_t size, std::vector<pid_t> watched) {
  watched_ = std::move(watched);
  flood_start_ticks_ = CpuTicks(watched_);
  flood_start_ = Clock::now();
  return "flood " + std::to_string(board_.QueueFlood(size));
}

// The program is done with the flood once nothing waits unread and neither
// it nor the processes it works through (Wine's server, the X server) use
// the processor: a window that still had bytes to show would be running, or
// waiting on one of those, which would be. Its last busy moment, to the
// poll step, is the end. (A window stuck for good looks done too: the
// caller checks what it shows.)
std::string BoardSession::Idle(long quiet_ms, long timeout_ms) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  std::vector<long> ticks = CpuTicks(watched_);
  Clock::time_point last_busy = Clock::now();
  while (Clock::now() < deadline) {
    std::this_thread::sleep_for(kPollStep);
    std::vector<long> now_ticks = CpuTicks(watched_);
    if (now_ticks != ticks || QueuedBytes() != 0) {
      ticks = std::move(now_ticks);
      last_busy = Clock::now();
    } else if (Clock::now() - last_busy >= std::chrono::milliseconds(quiet_ms)) {
      return "idle " + std::to_string(Seconds(last_busy - flood_start_)) + " " + CpuSince(ticks);
    }
  }
  // Why not: what still waits, and how much CPU went since the flood.
  return "busy " + std::to_string(QueuedBytes()) + " bytes unread, CPU " +
         CpuSince(CpuTicks(watched_));
}

// "PROGRAM ALL": CPU seconds of the program, and of every watched process,
// from the flood's start to `ticks`.
std::string BoardSession::CpuSince(const std::vector<long>& ticks) const {
  const double tick = 1.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
  long all = 0;
  for (std::size_t i = 0; i < ticks.size(); ++i) all += ticks[i] - flood_start_ticks_[i];
  return std::to_string(static_cast<double>(ticks[0] - flood_start_ticks_[0]) * tick) + " " +
         std::to_string(static_cast<double>(all) * tick);
}

int BoardSession::QueuedBytes() const {
  int count = 0;
  if (::ioctl(slave_.Get(), FIONREAD, &count) != 0) return -1;
  return count;
}

std::string Escaped(const std::string& bytes) {
  std::string text;
  for (const char byte : bytes) {
    const auto code = static_cast<unsigned char>(byte);
    if (code >= 0x21 && code < 0x7F && byte != '\\') {
      text += byte;
    } else {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02X", code);
      text += escape;
    }
  }
  return text;
}

std::vector<long> CpuTicks(const std::vector<pid_t>& pids) {
  std::vector<long> ticks;
  for (const pid_t pid : pids) ticks.push_back(CpuTicksOf(pid));
  return ticks;
}

}  // namespace relay::testing
