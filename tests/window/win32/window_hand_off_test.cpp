// The Win32 hand-off between the reader and the window's thread: order,
// blocking, exceptions, and which of the window's messages run when.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "window/win32/win32_hand_off.h"

namespace relay::win32 {
namespace {

constexpr UINT kQuitWhenDone = WM_APP + 1;
constexpr UINT kMarker = WM_APP + 2;

// A hidden window whose procedure hands the wake and the resume timer to
// the hand-off, as the form's does, and counts the markers it gets.
class HandOffWindow {
 public:
  HandOffWindow() {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = Procedure;
    window_class.hInstance = ::GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"HandOffTestWindow";
    ::RegisterClassExW(&window_class);
    window_ = ::CreateWindowExW(0, L"HandOffTestWindow", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                ::GetModuleHandleW(nullptr), this);
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    hand_off_.Attach(window_, [this] { ++batches_; });
  }
  ~HandOffWindow() { ::DestroyWindow(window_); }

  Win32HandOff& HandOff() { return hand_off_; }
  HWND Handle() const { return window_; }
  int Markers() const { return markers_; }

  // Runs the window's messages until `done` is posted.
  void RunUntilDone() {
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
      if (message.message == kQuitWhenDone) return;
      DispatchOne(message, window_);
    }
  }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* self = reinterpret_cast<HandOffWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) return ::DefWindowProcW(window, message, wparam, lparam);
    if (message == Win32HandOff::kWakeMessage ||
        (message == WM_TIMER && wparam == Win32HandOff::kResumeTimer)) {
      self->hand_off_.OnWake();
      return 0;
    }
    if (message == kMarker) {
      ++self->markers_;
      return 0;
    }
    return ::DefWindowProcW(window, message, wparam, lparam);
  }

  HWND window_ = nullptr;
  Win32HandOff hand_off_;
  int markers_ = 0;
  int batches_ = 0;
};

// Runs `reader` on a thread of its own while the window's messages run.
template <typename Reader>
void WithReader(HandOffWindow& window, Reader reader) {
  const DWORD window_thread = ::GetCurrentThreadId();
  std::thread thread([&] {
    reader();
    ::PostThreadMessageW(window_thread, kQuitWhenDone, 0, 0);
  });
  window.RunUntilDone();
  thread.join();
}

TEST(Win32HandOff, RunsEveryStepOnTheWindowsThreadInOrderWhileTheReaderWaits) {
  HandOffWindow window;
  constexpr int kSteps = 20000;
  const DWORD window_thread = ::GetCurrentThreadId();
  std::vector<int> shown;
  std::atomic<int> on_other_threads{0};
  int not_waited_for = 0;
  WithReader(window, [&] {
    for (int i = 0; i < kSteps; ++i) {
      int ran = -1;
      window.HandOff().Synchronize([&, i] {
        if (::GetCurrentThreadId() != window_thread) ++on_other_threads;
        shown.push_back(i);
        ran = i;
      });
      if (ran != i) ++not_waited_for;
    }
  });
  EXPECT_EQ(on_other_threads.load(), 0);
  EXPECT_EQ(not_waited_for, 0);
  ASSERT_EQ(shown.size(), static_cast<std::size_t>(kSteps));
  for (int i = 0; i < kSteps; ++i) ASSERT_EQ(shown[static_cast<std::size_t>(i)], i);
}

TEST(Win32HandOff, AStepsExceptionIsThrownAgainInTheReaderAndTheNextStepRuns) {
  HandOffWindow window;
  std::string caught;
  bool next_ran = false;
  WithReader(window, [&] {
    try {
      window.HandOff().Synchronize([] { throw std::runtime_error("display failed"); });
    } catch (const std::runtime_error& error) {
      caught = error.what();
    }
    window.HandOff().Synchronize([&] { next_ran = true; });
  });
  EXPECT_EQ(caught, "display failed");
  EXPECT_TRUE(next_ran);
}

// The closing connection waits for its reader this way: the waiting step
// runs, and no message of the window's (a click the operator queued) does.
TEST(Win32HandOff, RunPendingStepsRunsTheWaitingStepAndNoMessage) {
  HandOffWindow window;
  std::atomic<bool> handed_over{false};
  std::atomic<bool> ran{false};
  std::thread reader([&] {
    handed_over = true;
    window.HandOff().Synchronize([&] { ran = true; });
  });
  while (!handed_over) ::SwitchToThread();
  ::PostMessageW(window.Handle(), kMarker, 0, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!ran && std::chrono::steady_clock::now() < deadline) window.HandOff().RunPendingSteps();
  reader.join();
  EXPECT_TRUE(ran);
  EXPECT_EQ(window.Markers(), 0);
  window.HandOff().ProcessMessages();
  EXPECT_EQ(window.Markers(), 1);
}

// The search and the close let pending messages run: queued clicks and a
// step the reader waits on alike.
TEST(Win32HandOff, ProcessMessagesRunsQueuedMessagesAndTheWaitingStep) {
  HandOffWindow window;
  std::atomic<bool> ran{false};
  std::thread reader([&] { window.HandOff().Synchronize([&] { ran = true; }); });
  ::PostMessageW(window.Handle(), kMarker, 0, 0);
  ::PostMessageW(window.Handle(), kMarker, 0, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!ran && std::chrono::steady_clock::now() < deadline) window.HandOff().ProcessMessages();
  reader.join();
  EXPECT_TRUE(ran);
  EXPECT_EQ(window.Markers(), 2);
}

}  // namespace
}  // namespace relay::win32
