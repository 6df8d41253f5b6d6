// The window program's stop: a request, before or after the window is
// watched, posts one WM_CLOSE to the window, which its close handler takes
// as a click on its close button.
#include "app/win32/close_on_stop.h"

#include <gtest/gtest.h>

#include <chrono>

#include "os/win32/console_stop_handler.h"

namespace relay::app {
namespace {

using namespace std::chrono_literals;

// A hidden window whose messages the test reads itself.
class QuietWindow {
 public:
  QuietWindow() {
    window_ = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                ::GetModuleHandleW(nullptr), nullptr);
  }
  ~QuietWindow() { ::DestroyWindow(window_); }
  HWND Handle() const { return window_; }

  // Whether a WM_CLOSE came for the window within `limit`; it is taken off
  // the queue, not handled.
  bool CloseCame(std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    MSG message;
    do {
      if (::PeekMessageW(&message, window_, WM_CLOSE, WM_CLOSE, PM_REMOVE)) return true;
      ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_POSTMESSAGE);
    } while (std::chrono::steady_clock::now() < until);
    return false;
  }

 private:
  HWND window_ = nullptr;
};

TEST(CloseOnStopRequest, ARequestPostsOneClose) {
  QuietWindow window;
  ASSERT_NE(window.Handle(), nullptr);
  const relay::os::StopRequests requests;
  const CloseOnStopRequest close_on_stop(requests, window.Handle());
  EXPECT_FALSE(window.CloseCame(100ms)) << "closed with no request";
  relay::os::HandleConsoleStopEvent(CTRL_BREAK_EVENT);
  EXPECT_TRUE(window.CloseCame(10s));
  relay::os::HandleConsoleStopEvent(CTRL_C_EVENT);
  EXPECT_FALSE(window.CloseCame(200ms)) << "a second request closed it again";
}

TEST(CloseOnStopRequest, ARequestBeforeTheWindowIsWatchedClosesItAtOnce) {
  QuietWindow window;
  ASSERT_NE(window.Handle(), nullptr);
  const relay::os::StopRequests requests;
  relay::os::HandleConsoleStopEvent(CTRL_C_EVENT);
  const CloseOnStopRequest close_on_stop(requests, window.Handle());
  EXPECT_TRUE(window.CloseCame(10s));
}

}  // namespace
}  // namespace relay::app
