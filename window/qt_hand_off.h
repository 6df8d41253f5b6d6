#pragma once

#include <QObject>
#include <condition_variable>
#include <exception>
#include <mutex>

#include "hand_off.h"

// Runs the reader's display steps on the window's thread, one at a time and in
// order, while the reader waits for each.
//
// A step is handed over through one slot guarded by a mutex; the window's
// thread is woken by a posted event. Once woken it keeps running steps as they
// come for a short while before going back to the event loop, because waking
// the event loop once per byte is what limits a chatty board's throughput.
// The batch is bounded in time so clicks and repaints are never held up.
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

  std::mutex mutex_;
  std::condition_variable stepDone_;
  std::condition_variable stepWaiting_;
  const std::function<void()>* pending_ = nullptr;  // guarded by mutex_
  bool done_ = false;                                 // guarded by mutex_
  std::exception_ptr error_;                          // guarded by mutex_
  bool wakePosted_ = false;                           // guarded by mutex_
};
