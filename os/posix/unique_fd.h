#pragma once

#include <unistd.h>

#include <utility>

namespace relay::os {

// Closes a descriptor with the system's own close.
struct CloseDescriptor {
  void operator()(int fd) const noexcept { ::close(fd); }
};

// Owns one file descriptor; -1 means none. Move-only. The destructor does not
// retry close: on Linux the descriptor is gone even when close reports EINTR.
// `Close` is how it lets go, so that a layer whose calls tests replace closes
// through its own table.
template <typename Close>
class BasicUniqueFd {
 public:
  BasicUniqueFd() = default;
  explicit BasicUniqueFd(int fd) : fd_(fd) {}
  BasicUniqueFd(BasicUniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  BasicUniqueFd& operator=(BasicUniqueFd&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.fd_, -1));
    return *this;
  }
  BasicUniqueFd(const BasicUniqueFd&) = delete;
  BasicUniqueFd& operator=(const BasicUniqueFd&) = delete;
  ~BasicUniqueFd() { Reset(); }

  int Get() const { return fd_; }
  // Hands the descriptor over; this object then owns none.
  int Release() noexcept { return std::exchange(fd_, -1); }
  bool Valid() const { return fd_ >= 0; }
  void Reset(int fd = -1) noexcept {
    if (fd_ >= 0) Close{}(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

using UniqueFd = BasicUniqueFd<CloseDescriptor>;

}  // namespace relay::os
