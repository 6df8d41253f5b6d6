#include "qt_hand_off.h"

#include <QCoreApplication>
#include <QEvent>
#include <chrono>

namespace {

const QEvent::Type kWake = static_cast<QEvent::Type>(QEvent::registerEventType());

// How long the window's thread waits for the reader's next byte before going
// back to its event loop, and how long one batch may run at most. A byte at
// 115200 baud takes 87 us; the reader hands over the next one well within the
// wait when bytes are queued up, and the batch limit keeps the window
// responsive under a flood.
constexpr auto kNextStepWait = std::chrono::microseconds(200);
constexpr auto kBatchLimit = std::chrono::milliseconds(8);

}  // namespace

QtHandOff::QtHandOff(QObject* parent) : QObject(parent) {}

void QtHandOff::Synchronize(const std::function<void()>& step) {
  std::unique_lock lock(mutex_);
  pending_ = &step;
  done_ = false;
  error_ = nullptr;
  if (!wakePosted_) {
    wakePosted_ = true;
    QCoreApplication::postEvent(this, new QEvent(kWake));
  }
  stepWaiting_.notify_one();
  stepDone_.wait(lock, [this] { return done_; });
  if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
}

void QtHandOff::ProcessMessages() {
  QCoreApplication::processEvents();
  // A step the reader queued after the wake event was handled is pending too.
  RunPendingSteps();
}

void QtHandOff::RunPendingSteps() { RunOneStep(); }

bool QtHandOff::RunOneStep() {
  const std::function<void()>* step = nullptr;
  {
    std::lock_guard lock(mutex_);
    step = std::exchange(pending_, nullptr);
  }
  if (step == nullptr) return false;
  std::exception_ptr error;
  try {
    (*step)();
  } catch (...) {
    error = std::current_exception();
  }
  {
    std::lock_guard lock(mutex_);
    error_ = error;
    done_ = true;
  }
  stepDone_.notify_one();
  return true;
}

void QtHandOff::RunBatch() {
  const auto deadline = std::chrono::steady_clock::now() + kBatchLimit;
  while (RunOneStep() && std::chrono::steady_clock::now() < deadline) {
    std::unique_lock lock(mutex_);
    if (!stepWaiting_.wait_for(lock, kNextStepWait, [this] { return pending_ != nullptr; })) return;
  }
}

bool QtHandOff::event(QEvent* e) {
  if (e->type() != kWake) return QObject::event(e);
  {
    std::lock_guard lock(mutex_);
    wakePosted_ = false;
  }
  RunBatch();
  // A step that came in after the batch ended needs a wake of its own.
  std::lock_guard lock(mutex_);
  if (pending_ != nullptr && !wakePosted_) {
    wakePosted_ = true;
    QCoreApplication::postEvent(this, new QEvent(kWake));
  }
  return true;
}
