#pragma once

#include <QObject>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "serial/hand_off.h"
#include "serial/step_slot.h"
#include "window/qt/adaptive_spin.h"

namespace relay::window {

// Runs the reader's display steps on the window's thread, one at a time and in
// order, while the reader waits for each.
//
// Principles of operation. A step is handed over through one slot
// (StepSlot); the window's thread is woken by a posted event. Under a flood
// the two threads take turns byte by byte, and every system call on that path
// costs more than the display step itself, so a turn is handed over through
// memory alone: the window's thread, once woken, stays for the reader's next
// step, and each side spins for the other's few microseconds of work before
// it goes to sleep (see AdaptiveSpin). A side that sleeps says so, and only
// then is it woken through a lock and a condition variable. The window's
// batch is bounded in time so clicks and repaints still get their turn, and
// nothing spins or waits while no bytes arrive.
class QtHandOff : public QObject, public relay::serial::HandOff {
  Q_OBJECT
 public:
  explicit QtHandOff(QObject* parent = nullptr);

  void Synchronize(const std::function<void()>& step) override;
  void ProcessMessages() override;
  void RunPendingSteps() override;

 protected:
  bool event(QEvent* event) override;

 private:
  void RunBatch();
  // Waits briefly for the reader's next step; false when none came.
  bool WaitForNextStep();
  void WaitUntilRan();
  // Asks the window's thread to run the waiting step, unless it already will.
  void Wake();

  relay::serial::StepSlot slot_;
  // A wake event is posted, or the window's thread is running a batch.
  std::atomic<bool> awake_{false};
  // Set by the window's thread before it sleeps, so the reader knows to wake
  // it; the flag and the slot are stored and loaded in one total order, so
  // either the sleeper sees the step or the reader sees the flag.
  std::atomic<bool> window_asleep_{false};
  std::mutex mutex_;
  std::condition_variable step_waiting_;
  AdaptiveSpin reader_spin_;  // the reader's only
  AdaptiveSpin window_spin_;  // the window's thread's only
};

}  // namespace relay::window
