#pragma once

#include <windows.h>

#include <atomic>
#include <functional>

#include "serial/hand_off.h"
#include "serial/step_slot.h"

namespace relay::win32 {

// Runs the reader's display steps on the window's thread, one at a time and in
// order, while the reader waits for each: what a message sent to the window
// does, with the same blocking.
//
// Principles of operation. A step is handed over through one slot
// (StepSlot); the window's thread is woken by a message posted to the window,
// which modal loops (a menu, a dialog, the error box) dispatch too. Under a
// flood a sent message per byte would cost several trips through the system
// (Wine's server above all) for a step of a few microseconds, so a turn is
// handed over through memory alone: once woken, the window's thread stays for
// the reader's next steps, each side looking for the other's move and
// yielding the processor in between; only a reader that waited long sleeps,
// and is woken through the slot's lock. A batch is bounded in time, and ends
// early when input is waiting; between batches the window paints and the
// console takes its echoes in. Posted messages come before input in the
// queue, so a batch that leaves a step waiting while input waits resumes on a
// timer, which comes after it. Nothing spins or waits while no bytes arrive.
class Win32HandOff : public relay::serial::HandOff {
 public:
  static constexpr UINT kWakeMessage = WM_APP + 0x52;
  static constexpr UINT_PTR kResumeTimer = 0x5248;

  // `window` gets kWakeMessage and the resume timer and hands both to
  // OnWake; `between_batches` runs on the window's thread after each batch.
  void Attach(HWND window, std::function<void()> between_batches);

  void Synchronize(const std::function<void()>& step) override;
  void ProcessMessages() override;
  void RunPendingSteps() override;

  // The window's procedure, for the wake message and the resume timer.
  void OnWake();

 private:
  void RunBatch();
  bool WaitForNextStep();
  void Wake();
  void Resume();

  HWND window_ = nullptr;
  std::function<void()> between_batches_;
  relay::serial::StepSlot slot_;
  // A wake is posted or a resume timer set, or a batch is running.
  std::atomic<bool> awake_{false};
};

// Translates and dispatches one message, with the window's keyboard
// navigation (Tab between controls); false for WM_QUIT, which is posted again.
bool DispatchOne(MSG& message, HWND window);

}  // namespace relay::win32
