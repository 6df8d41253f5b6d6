#pragma once

#include <utility>

#include "serial/posix/system_calls.h"

namespace serial {

// Owns one file descriptor; -1 means none. Move-only. The destructor does not
// retry close: on Linux the descriptor is gone even when close reports EINTR.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.fd_, -1));
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { Reset(); }

  int Get() const { return fd_; }
  // Hands the descriptor over; this object then owns none.
  int Release() noexcept { return std::exchange(fd_, -1); }
  bool Valid() const { return fd_ >= 0; }
  void Reset(int fd = -1) noexcept {
    if (fd_ >= 0) posix::Sys().close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

}  // namespace serial
