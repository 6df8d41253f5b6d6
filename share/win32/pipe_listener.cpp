#include "share/win32/pipe_listener.h"

#include <stdexcept>
#include <system_error>

#include "os/win32/error_code_win32.h"
#include "share/caller_queue.h"
#include "share/win32/pipe_end.h"

namespace relay::share {
namespace {

// The callers kept, and the instance that waits for the next: one that
// comes while all are taken is told it is busy and let go before another
// instance is created.
constexpr DWORD kInstances = kMostCallers + 1;
// What the pipe holds towards a caller that is slow to read: far more than
// a reply, so that a caller is dropped for not reading, not for a burst.
constexpr DWORD kOutBuffer = 64 * 1024;
constexpr DWORD kInBuffer = 4096;

std::string Narrow(const std::wstring& name) {
  std::string text;
  for (const wchar_t c : name) text += c < 0x80 ? static_cast<char>(c) : '?';
  return text;
}

}  // namespace

PipeListener::PipeListener(std::wstring name) : name_(std::move(name)), connected_(NewEvent()) {
  connect_.hEvent = connected_.Get();
  instance_ = CreateInstance(true);
  if (!instance_.Valid()) {
    const DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED)
      throw std::runtime_error(Narrow(name_) + " exists already: another program has created it");
    throw std::system_error(relay::os::ErrorCodeOf(error), "cannot create " + Narrow(name_));
  }
  if (!AwaitCaller()) Listen();
}

PipeListener::~PipeListener() {
  if (!waiting_) return;
  CancelIoEx(instance_.Get(), &connect_);
  DWORD ignored = 0;
  GetOverlappedResult(instance_.Get(), &connect_, &ignored, TRUE);
}

void PipeListener::Listen() {
  while (!instance_.Valid()) {
    instance_ = CreateInstance(false);
    if (!instance_.Valid() || AwaitCaller()) return;
  }
}

// False when a caller came and went before the instance waited for it
// (ERROR_NO_DATA): that leaves the instance unusable, and another is to take
// its place at once.
bool PipeListener::AwaitCaller() {
  ResetEvent(connected_.Get());
  if (ConnectNamedPipe(instance_.Get(), &connect_)) {
    SetEvent(connected_.Get());
    return true;
  }
  const DWORD error = GetLastError();
  waiting_ = error == ERROR_IO_PENDING;
  if (waiting_) return true;
  if (error == ERROR_PIPE_CONNECTED) {
    SetEvent(connected_.Get());  // came between the create and the connect
    return true;
  }
  instance_.Reset();
  return error != ERROR_NO_DATA;
}

relay::os::UniqueHandle PipeListener::Take() {
  DWORD ignored = 0;
  const bool connected =
      !waiting_ || GetOverlappedResult(instance_.Get(), &connect_, &ignored, FALSE);
  waiting_ = false;
  ResetEvent(connected_.Get());
  relay::os::UniqueHandle caller = std::move(instance_);
  instance_.Reset();
  if (!connected) caller.Reset();
  return caller;
}

relay::os::UniqueHandle PipeListener::CreateInstance(bool first) {
  const DWORD open_mode =
      PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0);
  const DWORD pipe_mode =
      PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS;
  return relay::os::UniqueHandle(CreateNamedPipeW(name_.c_str(), open_mode, pipe_mode, kInstances,
                                                  kOutBuffer, kInBuffer, 0,
                                                  security_.Attributes()));
}

}  // namespace relay::share
