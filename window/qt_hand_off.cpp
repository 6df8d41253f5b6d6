#include "qt_hand_off.h"

#include <QCoreApplication>
#include <QEvent>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

const QEvent::Type kWake = static_cast<QEvent::Type>(QEvent::registerEventType());

// A byte takes 87 us on the line at 115200 baud. The reader's next step comes
// within a few microseconds when bytes are queued, so a short spin catches it;
// a longer gap means the flood is over and the event loop takes back.
constexpr auto kReaderSpin = std::chrono::microseconds(50);
constexpr auto kWindowSpin = std::chrono::microseconds(100);
// The longest the window's thread keeps to display steps before it serves
// its other events again.
constexpr auto kBatchLimit = std::chrono::milliseconds(8);

// Spins until `ready` holds or `limit` passes; true when it holds.
template <typename Ready>
bool SpinUntil(Ready ready, Clock::duration limit) {
  const auto deadline = Clock::now() + limit;
  for (unsigned i = 0;; ++i) {
    if (ready()) return true;
    if (i % 64 == 63 && Clock::now() >= deadline) return false;
  }
}

}  // namespace

QtHandOff::QtHandOff(QObject* parent) : QObject(parent) {}

void QtHandOff::Synchronize(const std::function<void()>& step) {
  done_.store(false);
  pending_.store(&step);
  Wake();
  if (!SpinUntil([this] { return done_.load(std::memory_order_acquire); }, kReaderSpin))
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
    if (!SpinUntil([this] { return pending_.load() != nullptr; }, kWindowSpin)) return;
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
