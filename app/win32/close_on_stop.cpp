/*
 * Turns a signalled stop event into a posted WM_CLOSE, from a thread-pool thread.
 */
#include "app/win32/close_on_stop.h"

#include <system_error>

#include "os/win32/error_code_win32.h"

namespace relay::app {
namespace {

void CALLBACK PostClose(void* window, BOOLEAN) {
  ::PostMessageW(static_cast<HWND>(window), WM_CLOSE, 0, 0);
}

}  // namespace

CloseOnStopRequest::CloseOnStopRequest(const relay::os::StopRequests& requests, HWND window) {
  const auto event = reinterpret_cast<HANDLE>(requests.Wake());
  // Once only: an event that stays signalled would otherwise post WM_CLOSE repeatedly.
  if (!::RegisterWaitForSingleObject(&wait_, event, PostClose, window, INFINITE,
                                     WT_EXECUTEONLYONCE))
    throw std::system_error(relay::os::ErrorCodeOf(::GetLastError()),
                            "RegisterWaitForSingleObject");
}

// INVALID_HANDLE_VALUE blocks until a running PostClose returns, so none uses the window handle
// later.
CloseOnStopRequest::~CloseOnStopRequest() { ::UnregisterWaitEx(wait_, INVALID_HANDLE_VALUE); }

}  // namespace relay::app
