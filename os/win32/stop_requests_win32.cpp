// A console's stop requests through a manual-reset event: the system runs the
// handler on a thread of its own for each request, which notes the first and
// sets the event; the event stays set for every loop that waits later.
#include <windows.h>

#include <csignal>
#include <system_error>

#include "os/last_resort.h"
#include "os/stop_request_note.h"
#include "os/stop_requests.h"
#include "os/win32/console_stop_handler.h"
#include "os/win32/error_code_win32.h"

namespace relay::os {
namespace {

// Set while a StopRequests object exists.
HANDLE wake_event = nullptr;

}  // namespace

BOOL WINAPI HandleConsoleStopEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      NoteStopRequest(SIGINT);
      return TRUE;
    case CTRL_BREAK_EVENT:
      NoteStopRequest(SIGBREAK);
      return TRUE;
    default:
      // The process ends once this returns: the loop will not get its turn.
      NoteStopRequest(SIGTERM);
      RunLastResort();
      return FALSE;
  }
}

void WakeStopLoop() noexcept { ::SetEvent(wake_event); }

// There is no SIGPIPE: a write to a closed pipe fails as any write does.
StopRequests::StopRequests(BrokenPipe) {
  wake_event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (wake_event == nullptr) throw std::system_error(ErrorCodeOf(::GetLastError()), "CreateEventW");
  if (!::SetConsoleCtrlHandler(HandleConsoleStopEvent, TRUE)) {
    const std::error_code why = ErrorCodeOf(::GetLastError());
    ::CloseHandle(wake_event);
    wake_event = nullptr;
    throw std::system_error(why, "SetConsoleCtrlHandler");
  }
}

StopRequests::~StopRequests() {
  ::SetConsoleCtrlHandler(HandleConsoleStopEvent, FALSE);
  ::CloseHandle(wake_event);
  wake_event = nullptr;
  ForgetStopRequest();
}

WakeHandle StopRequests::Wake() const { return reinterpret_cast<WakeHandle>(wake_event); }

}  // namespace relay::os
