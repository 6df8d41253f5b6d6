#include "window/win32/win32_hand_off.h"

#include <chrono>
#include <utility>

namespace relay::win32 {

namespace {

using Clock = std::chrono::steady_clock;

// Under a flood the reader's next step comes one read of the port after the
// last, some tens of microseconds under Wine, where every read is a trip
// through its server; a display step takes a few. Each side waits for the
// other by looking again and giving the processor away in between, so the
// server and the board get it: on a small machine a side that spun would
// starve the very process it waits for, and one that slept would pay the
// server twice more (Wine's waits and wakes are server calls too). A step
// that takes longer than this is not coming soon: the window's thread goes
// back to its messages, the reader sleeps.
constexpr auto kWindowWait = std::chrono::microseconds(300);
constexpr auto kReaderSpin = std::chrono::milliseconds(2);
constexpr auto kBatchLimit = std::chrono::milliseconds(8);
// A key or click waits at most this long for a batch to make way for it,
// well below what an operator notices.
constexpr auto kInputLookEvery = std::chrono::milliseconds(1);
// Pending messages run for at most this long in one ProcessMessages: under a
// flood the wake comes back after every batch, and the queue is never empty.
constexpr auto kProcessLimit = std::chrono::milliseconds(100);

// Keys and mouse buttons, the operator's doing. Mouse moves are left out:
// Windows makes one up whenever a control under the pointer changes, as the
// lamps do under a flood.
bool InputWaiting() { return HIWORD(::GetQueueStatus(QS_KEY | QS_MOUSEBUTTON)) != 0; }

// True once `ready` holds, false when `limit` has passed first.
template <typename Ready>
bool WaitYielding(Ready ready, Clock::duration limit) {
  const auto deadline = Clock::now() + limit;
  for (unsigned i = 1;; ++i) {
    if (ready()) return true;
    if (i % 8 == 0 && Clock::now() >= deadline) return false;
    ::SwitchToThread();
  }
}

}  // namespace

bool DispatchOne(MSG& message, HWND window) {
  if (message.message == WM_QUIT) {
    ::PostQuitMessage(static_cast<int>(message.wParam));
    return false;
  }
  if (window != nullptr && ::IsDialogMessageW(window, &message)) return true;
  ::TranslateMessage(&message);
  ::DispatchMessageW(&message);
  return true;
}

void Win32HandOff::Attach(HWND window, std::function<void()> between_batches) {
  window_ = window;
  between_batches_ = std::move(between_batches);
}

void Win32HandOff::Synchronize(const std::function<void()>& step) {
  slot_.Leave(step);
  Wake();
  if (!WaitYielding([this] { return slot_.Ran(); }, kReaderSpin)) slot_.SleepUntilRan();
  slot_.Finish();
}

void Win32HandOff::Wake() {
  if (awake_.exchange(true)) return;
  ::PostMessageW(window_, kWakeMessage, 0, 0);
}

// A step left waiting by a batch that ended early: straight on when nothing
// else waits, else after the waiting input (a timer's message comes last).
void Win32HandOff::Resume() {
  if (awake_.exchange(true)) return;
  if (InputWaiting())
    ::SetTimer(window_, kResumeTimer, USER_TIMER_MINIMUM, nullptr);
  else
    ::PostMessageW(window_, kWakeMessage, 0, 0);
}

void Win32HandOff::ProcessMessages() {
  const auto deadline = Clock::now() + kProcessLimit;
  MSG message;
  while (Clock::now() < deadline && ::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (!DispatchOne(message, window_)) break;
  }
  // A step the reader handed over after its wake was dispatched waits too.
  RunPendingSteps();
}

void Win32HandOff::RunPendingSteps() { slot_.RunWaitingStep(); }

// The clock is looked at every few steps only, and the queue once in a while:
// a step takes microseconds, a look at the clock as much, and a look at the
// queue is a trip through Wine's server, costing several steps.
void Win32HandOff::RunBatch() {
  const auto started = Clock::now();
  const auto deadline = started + kBatchLimit;
  auto next_input_look = started + kInputLookEvery;
  for (unsigned steps = 1; slot_.RunWaitingStep(); ++steps) {
    if (steps % 16 == 0) {
      const auto now = Clock::now();
      if (now >= deadline) return;
      if (now >= next_input_look) {
        if (InputWaiting()) return;
        next_input_look = now + kInputLookEvery;
      }
    }
    if (!WaitForNextStep()) return;
  }
}

bool Win32HandOff::WaitForNextStep() {
  return WaitYielding([this] { return slot_.StepWaiting(); }, kWindowWait);
}

void Win32HandOff::OnWake() {
  ::KillTimer(window_, kResumeTimer);
  RunBatch();
  if (between_batches_) between_batches_();
  // From here on the reader posts a wake of its own; a step it handed over
  // before seeing this is resumed from here.
  awake_.store(false);
  if (slot_.StepWaiting()) Resume();
}

}  // namespace relay::win32
