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

namespace wine_board {

namespace {

constexpr auto kPollStep = std::chrono::milliseconds(10);

os::UniqueFd OpenWatcher(const std::string& path) {
  // Never read: it only asks how much waits unread, so it takes no byte
  // from the program under test.
  os::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.Valid()) throw std::system_error(errno, std::generic_category(), "open " + path);
  return fd;
}

double Seconds(std::chrono::steady_clock::duration duration) {
  return std::chrono::duration<double>(duration).count();
}

}  // namespace

BoardSession::BoardSession(sim::SimulatedBoard& board)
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
    pid_t pid = 0;
    if (words >> size) return Flood(size, (words >> pid) ? pid : 0);
  } else if (command == "idle") {
    pid_t pid = 0;
    long quiet_ms = 0;
    long timeout_ms = 0;
    if (words >> pid >> quiet_ms >> timeout_ms) return Idle(pid, quiet_ms, timeout_ms);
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

std::string BoardSession::Flood(std::size_t size, pid_t pid) {
  flood_start_ticks_ = pid > 0 ? CpuTicks(pid) : 0;
  flood_start_ = Clock::now();
  return "flood " + std::to_string(board_.QueueFlood(size));
}

// The program is done with the flood once nothing waits unread and it has
// stopped using the processor: its reader takes the next byte only after the
// window has shown the last one, so an empty queue and an idle process mean
// every byte was shown. Its last busy moment, to the poll step, is the end.
std::string BoardSession::Idle(pid_t pid, long quiet_ms, long timeout_ms) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  long ticks = CpuTicks(pid);
  Clock::time_point last_busy = Clock::now();
  while (Clock::now() < deadline) {
    std::this_thread::sleep_for(kPollStep);
    const long now_ticks = CpuTicks(pid);
    if (now_ticks != ticks || QueuedBytes() != 0) {
      ticks = now_ticks;
      last_busy = Clock::now();
    } else if (Clock::now() - last_busy >= std::chrono::milliseconds(quiet_ms)) {
      const double cpu = static_cast<double>(ticks - flood_start_ticks_) /
                         static_cast<double>(::sysconf(_SC_CLK_TCK));
      return "idle " + std::to_string(Seconds(last_busy - flood_start_)) + " " +
             std::to_string(cpu);
    }
  }
  // Why not: what still waits, and how much CPU the program used in all.
  return "busy " + std::to_string(QueuedBytes()) + " bytes unread, " +
         std::to_string(static_cast<double>(CpuTicks(pid) - flood_start_ticks_) /
                        static_cast<double>(::sysconf(_SC_CLK_TCK))) +
         " s of CPU since the flood";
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

long CpuTicks(pid_t pid) {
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

}  // namespace wine_board
