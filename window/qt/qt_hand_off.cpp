#include "window/qt/qt_hand_off.h"

#include <QCoreApplication>
#include <QEvent>
#include <chrono>

#include "window/qt/thread_sanitizer.h"

namespace relay::window {

namespace {

using Clock = std::chrono::steady_clock;

const QEvent::Type kWake = static_cast<QEvent::Type>(QEvent::registerEventType());

// Under a flood the reader's next step comes one read of the port after the
// last (a system call of a few microseconds), and a display step takes about
// as long. A side that sleeps takes some tens of microseconds to wake, so the
// spins are long enough to cover that too: two threads that slept get back to
// handing bytes over through memory. A longer gap means the bytes have stopped
// coming faster than they are shown: the window's thread then sleeps a little
// in case more come, and after that goes back to its event loop.
constexpr auto kSpinLimit = std::chrono::microseconds(50);
constexpr auto kWindowWait = std::chrono::microseconds(200);
// The longest the window's thread keeps to display steps before it serves
// its other events again.
constexpr auto kBatchLimit = std::chrono::milliseconds(8);

}  // namespace

QtHandOff::QtHandOff(QObject* parent)
    : QObject(parent), reader_spin_(kSpinLimit), window_spin_(kSpinLimit) {}

void QtHandOff::Synchronize(const std::function<void()>& step) {
  slot_.Leave(step);
  if (window_asleep_.load()) {
    {
      std::lock_guard lock(mutex_);
      step_waiting_.notify_one();
    }
    // The window's thread needs a wake-up before it runs the step; spinning
    // through that would only take the processor it needs.
    reader_spin_.SkipNextSpin();
  }
  Wake();
  WaitUntilRan();
  slot_.Finish();
}

void QtHandOff::WaitUntilRan() {
  if (reader_spin_.Spin([this] { return slot_.Ran(); })) return;
  slot_.SleepUntilRan();
  reader_spin_.WaitEnded();
}

void QtHandOff::Wake() {
  if (awake_.exchange(true)) return;
  auto* wake = new QEvent(kWake);
  HandedOverThroughQt(wake);
  QCoreApplication::postEvent(this, wake);
}

void QtHandOff::ProcessMessages() {
  QCoreApplication::processEvents();
  // A step the reader handed over after the wake event was handled waits too.
  RunPendingSteps();
}

void QtHandOff::RunPendingSteps() { slot_.RunWaitingStep(); }

// The clock is looked at every few steps only: a step takes microseconds,
// and reading the clock can cost as much on a virtual machine.
void QtHandOff::RunBatch() {
  const auto deadline = Clock::now() + kBatchLimit;
  for (unsigned steps = 1; slot_.RunWaitingStep(); ++steps) {
    if (steps % 16 == 0 && Clock::now() >= deadline) return;
    if (!WaitForNextStep()) return;
  }
}

bool QtHandOff::WaitForNextStep() {
  const auto step_waiting = [this] { return slot_.StepWaiting(); };
  if (window_spin_.Spin(step_waiting)) return true;
  std::unique_lock lock(mutex_);
  window_asleep_.store(true);
  const bool came = step_waiting_.wait_for(lock, kWindowWait, step_waiting);
  window_asleep_.store(false, std::memory_order_relaxed);
  window_spin_.WaitEnded();
  return came;
}

bool QtHandOff::event(QEvent* e) {
  TakenOverThroughQt(e);
  if (e->type() != kWake) return QObject::event(e);
  RunBatch();
  // From here on the reader posts a wake of its own; a step it handed over
  // before seeing this gets one from us.
  awake_.store(false);
  if (slot_.StepWaiting()) Wake();
  return true;
}

}  // namespace relay::window
