#pragma once

#include <QObject>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>

#include "serial/hand_off.h"
#include "window/adaptive_spin.h"

// Runs the reader's display steps on the window's thread, one at a time and in
// order, while the reader waits for each.
//
// Principles of operation. A step is handed over through one slot; the
// window's thread is woken by a posted event. Under a flood, waking the event
// loop once per byte is what would limit throughput, so once woken the
// window's thread waits briefly for the reader's next step before going back
// to its loop, and both sides spin a little before they sleep (see
// AdaptiveSpin). The window's batch is bounded in time so clicks and repaints
// still get their turn, and nothing spins or waits while no bytes arrive.
class QtHandOff : public QObject, public serial::HandOff {
  Q_OBJECT
 public:
  explicit QtHandOff(QObject* parent = nullptr);

  void Synchronize(const std::function<void()>& step) override;
  void ProcessMessages() override;
  void RunPendingSteps() override;

 protected:
  bool event(QEvent* event) override;

 private:
  // Runs the waiting step, if any; true when one ran.
  bool RunOneStep();
  void RunBatch();
  // Asks the window's thread to run the waiting step, unless it already will.
  void Wake();

  std::atomic<const std::function<void()>*> pending_{nullptr};
  std::atomic<bool> done_{false};
  std::exception_ptr error_;  // written before done_ is set, read after it is seen
  // A wake event is posted, or the window's thread is running a batch.
  std::atomic<bool> awake_{false};
  std::mutex mutex_;
  std::condition_variable step_waiting_;
  AdaptiveSpin reader_spin_;  // the reader's only
  AdaptiveSpin window_spin_;  // the window's thread's only
};
