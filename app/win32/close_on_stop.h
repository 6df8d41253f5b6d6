#pragma once

// A stop request closes the window as its close button does, releasing the
// port, on the window's own thread: the system's wait for the request's event
// posts WM_CLOSE to it.

#include <windows.h>

#include "os/stop_requests.h"

namespace relay::app {

class CloseOnStopRequest {
 public:
  // A request that came before is acted on at once. `requests` and `window`
  // must outlive this object. Throws std::system_error when the wait cannot
  // be set up.
  CloseOnStopRequest(const relay::os::StopRequests& requests, HWND window);
  // Waits for a close being posted to be done.
  ~CloseOnStopRequest();
  CloseOnStopRequest(const CloseOnStopRequest&) = delete;
  CloseOnStopRequest& operator=(const CloseOnStopRequest&) = delete;

 private:
  HANDLE wait_ = nullptr;
};

}  // namespace relay::app
