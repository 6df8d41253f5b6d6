#pragma once

// One end of a named pipe opened for overlapped I/O, for a thread that waits
// on events rather than in the calls: at most one read is under way at a
// time, and ReadDone is signalled once it is over; a write is whole, or
// given up and cancelled at its bound. Whatever is under way when the end
// goes is cancelled, and waited for, first: until then the system may
// still write into the end's own buffers.

// WIN32_LEAN_AND_MEAN and NOMINMAX come from relay_os.
#include <windows.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "os/win32/unique_handle.h"

namespace relay::share {

class PipeEnd {
 public:
  static constexpr std::size_t kLongestRead = 512;

  // Throws std::system_error when the system gives no event for it.
  explicit PipeEnd(relay::os::UniqueHandle pipe);
  ~PipeEnd();
  PipeEnd(const PipeEnd&) = delete;
  PipeEnd& operator=(const PipeEnd&) = delete;

  HANDLE Pipe() const { return pipe_.Get(); }

  // Starts reading at most `size` bytes (up to kLongestRead); false when
  // the pipe has ended.
  bool StartRead(std::size_t size);
  bool Reading() const { return reading_; }
  // Manual-reset: signalled once the read under way is over.
  HANDLE ReadDone() const { return read_done_.Get(); }
  // Waits up to `limit` for the read under way to be over.
  bool WaitRead(std::chrono::milliseconds limit) const;
  // What the read that is over brought (nothing from a write of no bytes);
  // nothing at all once the other end has closed or the pipe failed.
  std::optional<std::string> FinishRead();

  // All of `bytes` within `limit`, or false; with no time at all, only
  // what the pipe's buffer takes at once.
  bool Write(std::string_view bytes, std::chrono::milliseconds limit);

 private:
  void CancelAndWait(OVERLAPPED& operation);

  relay::os::UniqueHandle pipe_;
  relay::os::UniqueHandle read_done_;
  relay::os::UniqueHandle write_done_;
  OVERLAPPED read_{};
  OVERLAPPED write_{};
  char buffer_[kLongestRead];
  bool reading_ = false;
};

// A manual-reset event, not signalled; throws std::system_error when the
// system gives none.
relay::os::UniqueHandle NewEvent();

}  // namespace relay::share
