#pragma once

// The ways the panel ends other than its window being closed, each brought to
// the same release of the serial port as a window close, or as near to it as
// is safe:
// - A stop signal (SIGTERM, SIGINT, SIGHUP, SIGQUIT) reaches the event loop
//   through relay::os::StopSignals and closes the window there; the program then
//   exits with 128 + the signal's number. Windows has no such signals for a
//   window program.
// - The window destroyed under the program (by a window manager or a tool)
//   closes it the same way. Only X11 lets others destroy a window; on
//   Wayland no such event comes, and the filter lets every event pass.
// - A crash signal, or exit() called inside a library (as a lost display
//   connection ends the program), cannot run the close: the port's settings
//   and exclusive hold are put back from there, with async-signal-safe calls.

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QSocketNotifier>
#include <memory>

#include "os/stop_signals.h"

class QWidget;

class ProcessEndings : public QObject, public QAbstractNativeEventFilter {
 public:
  // `window` must outlive this object. Only one may exist at a time.
  explicit ProcessEndings(QWidget& window);
  ~ProcessEndings() override;
  ProcessEndings(const ProcessEndings&) = delete;
  ProcessEndings& operator=(const ProcessEndings&) = delete;

  // What the program returns: 128 + the stop signal when one ended it.
  int ExitStatus(int loop_status) const;

  bool nativeEventFilter(const QByteArray& event_type, void* message, qintptr* result) override;

 private:
  void TakeStopSignal();
  void CloseWindow();

  QWidget& window_;
  std::unique_ptr<relay::os::StopSignals> stop_signals_;
  std::unique_ptr<QSocketNotifier> stop_notifier_;
  int stop_signal_ = 0;
};
