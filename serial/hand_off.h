#pragma once

#include <functional>

namespace relay::serial {

// The one meeting point of the reader thread and the window's thread.
//
// Every received byte is shown by a display step that must run on the window's
// thread, in arrival order, while the reader waits: the reader hands no further
// byte until its step has run, and reads the port again only once its burst
// has been shown, so bytes the window has not shown yet wait in the driver
// (or in the reader's small buffer) rather than in a queue that could grow
// without bound, and a step's exception reaches the reader that asked for it. Each window's
// hand-off passes the step through one StepSlot (serial/step_slot.h) and
// wakes its thread in its toolkit's own way.
class HandOff {
 public:
  virtual ~HandOff() = default;

  // Reader side. Runs `step` on the window's thread and returns once it has run.
  // An exception thrown by the step is thrown again here, in the reader.
  virtual void Synchronize(const std::function<void()>& step) = 0;

  // Window side. Lets every pending message run: queued window events (so
  // their handlers run nested in the caller) and waiting display steps.
  virtual void ProcessMessages() = 0;

  // Window side. Runs only the display steps the reader is waiting on, no
  // other events; lets a closing connection wait for its reader safely.
  virtual void RunPendingSteps() = 0;
};

}  // namespace relay::serial
