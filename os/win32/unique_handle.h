#pragma once

// WIN32_LEAN_AND_MEAN and NOMINMAX come from relay_os.
#include <windows.h>

#include <utility>

namespace relay::os {

// Closes a handle with the system's own CloseHandle.
struct CloseHandleDirectly {
  void operator()(HANDLE handle) const noexcept { ::CloseHandle(handle); }
};

// Owns one handle; INVALID_HANDLE_VALUE means none. Move-only. `Close` is how
// it lets go, so that a layer whose calls tests replace closes through its
// own table.
template <typename Close>
class BasicUniqueHandle {
 public:
  BasicUniqueHandle() = default;
  explicit BasicUniqueHandle(HANDLE handle) : handle_(handle) {}
  BasicUniqueHandle(BasicUniqueHandle&& other) noexcept
      : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
  BasicUniqueHandle& operator=(BasicUniqueHandle&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.handle_, INVALID_HANDLE_VALUE));
    return *this;
  }
  BasicUniqueHandle(const BasicUniqueHandle&) = delete;
  BasicUniqueHandle& operator=(const BasicUniqueHandle&) = delete;
  ~BasicUniqueHandle() { Reset(); }

  HANDLE Get() const { return handle_; }
  // Hands the handle over; this object then owns none.
  HANDLE Release() noexcept { return std::exchange(handle_, INVALID_HANDLE_VALUE); }
  bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  void Reset(HANDLE handle = INVALID_HANDLE_VALUE) noexcept {
    if (handle_ != INVALID_HANDLE_VALUE) Close{}(handle_);
    handle_ = handle;
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

using UniqueHandle = BasicUniqueHandle<CloseHandleDirectly>;

}  // namespace relay::os
