#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace serial::test_support {

// A descriptor closed when it goes; -1 means none.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  int Get() const { return fd_; }
  int Release() noexcept;
  void Reset() noexcept;

 private:
  int fd_ = -1;
};

// A pseudo-terminal pair standing in for a serial device: the port layer opens
// the slave's path, the test plays the board on the master side. The pair
// keeps a slave descriptor of its own (never read) so the slave's settings
// persist between openings of the port, as a real device's do.
class PseudoTerminal {
 public:
  PseudoTerminal();  // throws std::system_error when no pair can be made

  const std::string& SlavePath() const { return slave_path_; }
  int Master() const { return master_.Get(); }
  int Slave() const { return slave_.Get(); }

  // Everything, as the board would send it; throws on failure.
  void WriteToPort(std::string_view bytes) const;
  // What the port has sent, up to `max` bytes; gives up once `limit` passes
  // with nothing more arriving.
  std::string ReadFromPort(std::size_t max, std::chrono::milliseconds limit) const;
  // Closes the master side: the slave is hung up, as an unplugged device.
  void HangUp() { master_.Reset(); }

 private:
  UniqueFd master_;
  UniqueFd slave_;
  std::string slave_path_;
};

}  // namespace serial::test_support
