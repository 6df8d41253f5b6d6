#include "window/qt_hand_off.h"

#include <QCoreApplication>
#include <QEvent>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

const QEvent::Type kWake = static_cast<QEvent::Type>(QEvent::registerEventType());

// A byte takes 87 us on the line at 115200 baud. When bytes are queued the
// reader hands over its next step within a few microseconds and the window's
// thread runs one just as fast, so short spins catch both; after a longer gap
// the flood is over and the event loop takes back.
constexpr auto kReaderSpin = std::chrono::microseconds(10);
constexpr auto kWindowSpin = std::chrono::microseconds(20);
constexpr auto kWindowWait = std::chrono::microseconds(200);
// The longest the window's thread keeps to display steps before it serves
// its other events again.
constexpr auto kBatchLimit = std::chrono::milliseconds(8);

}  // namespace

QtHandOff::QtHandOff(QObject* parent)
    : QObject(parent), reader_spin_(kReaderSpin), window_spin_(kWindowSpin) {}

void QtHandOff::Synchronize(const std::function<void()>& step) {
  done_.store(false);
  pending_.store(&step);
  {
    // Taken so the window's thread cannot miss the notification between
    // checking for a step and going to sleep.
    std::lock_guard lock(mutex_);
  }
  step_waiting_.notify_one();
  Wake();
  if (!reader_spin_.Spin([this] { return done_.load(std::memory_order_acquire); }))
    done_.wait(false);
  if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
}

void QtHandOff::Wake() {
  if (!awake_.exchange(true)) QCoreApplication::postEvent(this, new QEvent(kWake));
}

void QtHandOff::ProcessMessages() {
  QCoreApplication::processEvents();
  // A step the reader handed over after the wake event was handled waits too.
  RunPendingSteps();
}

void QtHandOff::RunPendingSteps() { RunOneStep(); }

bool QtHandOff::RunOneStep() {
  const std::function<void()>* step = pending_.exchange(nullptr);
  if (step == nullptr) return false;
  try {
    (*step)();
  } catch (...) {
    error_ = std::current_exception();
  }
  done_.store(true, std::memory_order_release);
  done_.notify_one();
  return true;
}

void QtHandOff::RunBatch() {
  const auto deadline = Clock::now() + kBatchLimit;
  while (RunOneStep() && Clock::now() < deadline) {
    if (window_spin_.Spin([this] { return pending_.load() != nullptr; })) continue;
    std::unique_lock lock(mutex_);
    if (!step_waiting_.wait_for(lock, kWindowWait, [this] { return pending_.load() != nullptr; }))
      return;
  }
}

bool QtHandOff::event(QEvent* e) {
  if (e->type() != kWake) return QObject::event(e);
  RunBatch();
  // From here on the reader posts a wake of its own; a step it handed over
  // before seeing this gets one from us.
  awake_.store(false);
  if (pending_.load() != nullptr) Wake();
  return true;
}
