/*
 * Runs overlapped reads and writes on a pipe, each with its own event, so that a wait can be
 * bounded. A read goes through StartRead, WaitRead and FinishRead, and reading_ stays true from a
 * successful start until FinishRead has collected the result or the failure; Write does its steps
 * in one call.
 */
#include "share/win32/pipe_end.h"

#include <algorithm>
#include <system_error>

#include "os/win32/error_code_win32.h"

namespace relay::share {
namespace {

DWORD Milliseconds(std::chrono::milliseconds limit) {
  // Stops one short of INFINITE, so that a very long limit does not become an endless wait; a
  // negative one becomes 0.
  return static_cast<DWORD>(std::clamp<long long>(limit.count(), 0, INFINITE - 1));
}

}  // namespace

relay::os::UniqueHandle NewEvent() {
  const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (event == nullptr)
    throw std::system_error(relay::os::ErrorCodeOf(GetLastError()), "cannot create an event");
  return relay::os::UniqueHandle(event);
}

PipeEnd::PipeEnd(relay::os::UniqueHandle pipe)
    : pipe_(std::move(pipe)), read_done_(NewEvent()), write_done_(NewEvent()) {
  read_.hEvent = read_done_.Get();
  write_.hEvent = write_done_.Get();
}

PipeEnd::~PipeEnd() {
  if (reading_) CancelAndWait(read_);
}

// The event is set once the read is over, even one over at once.
bool PipeEnd::StartRead(std::size_t size) {
  const DWORD most = static_cast<DWORD>(std::clamp<std::size_t>(size, 1, kLongestRead));
  reading_ =
      ReadFile(pipe_.Get(), buffer_, most, nullptr, &read_) || GetLastError() == ERROR_IO_PENDING;
  return reading_;
}

bool PipeEnd::WaitRead(std::chrono::milliseconds limit) const {
  return WaitForSingleObject(read_done_.Get(), Milliseconds(limit)) == WAIT_OBJECT_0;
}

std::optional<std::string> PipeEnd::FinishRead() {
  DWORD got = 0;
  if (GetOverlappedResult(pipe_.Get(), &read_, &got, FALSE)) {
    reading_ = false;
    return std::string(buffer_, got);
  }
  // Still under way: reading_ stays true, so the same read can be waited for again.
  if (GetLastError() == ERROR_IO_INCOMPLETE) return std::string();
  reading_ = false;
  return std::nullopt;
}

bool PipeEnd::Write(std::string_view bytes, std::chrono::milliseconds limit) {
  if (!WriteFile(pipe_.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, &write_) &&
      GetLastError() != ERROR_IO_PENDING)
    return false;
  if (WaitForSingleObject(write_done_.Get(), Milliseconds(limit)) != WAIT_OBJECT_0) {
    // The system may still be using write_ and the caller's bytes, so the cancelled write must be
    // over before this returns.
    CancelAndWait(write_);
    return false;
  }
  DWORD put = 0;
  return GetOverlappedResult(pipe_.Get(), &write_, &put, FALSE) && put == bytes.size();
}

// Cancelling a pipe's read or write ends it at once; the wait is for the
// system to say so.
void PipeEnd::CancelAndWait(OVERLAPPED& operation) {
  CancelIoEx(pipe_.Get(), &operation);
  DWORD ignored = 0;
  GetOverlappedResult(pipe_.Get(), &operation, &ignored, TRUE);
}

}  // namespace relay::share
