#pragma once

// The ways the panel ends other than its window being closed, each brought to
// the same release of the serial port as a window close, or as near to it as
// is safe:
// - A stop request (os/stop_requests.h: SIGTERM, SIGINT, SIGHUP, SIGQUIT)
//   wakes the event loop and closes the window there; the program then exits
//   with 128 + the signal's number.
// - The window destroyed under the program (by a window manager or a tool)
//   is noted as its lost display, and closes it the same way; the program
//   exits as after a close. Only X11 lets others destroy a window; on
//   Wayland no such event comes, and the filter lets every event pass.
// - A crash signal, or exit() called inside a library (as a lost display
//   connection ends the program), cannot run the close: the port's settings
//   and exclusive hold are put back from there (os/last_resort.h), with
//   async-signal-safe calls.

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QSocketNotifier>

#include "os/stop_requests.h"

class QWidget;

namespace relay::app {

class ProcessEndings : public QObject, public QAbstractNativeEventFilter {
 public:
  // `window` must outlive this object. Only one may exist at a time.
  explicit ProcessEndings(QWidget& window);
  ~ProcessEndings() override;
  ProcessEndings(const ProcessEndings&) = delete;
  ProcessEndings& operator=(const ProcessEndings&) = delete;

  // What the program returns: 128 + the stop request's signal when one ended it.
  int ExitStatus(int loop_status) const;

  bool nativeEventFilter(const QByteArray& event_type, void* message, qintptr* result) override;

 private:
  void CloseWindow();

  QWidget& window_;
  // Declared before the notifier, which watches its descriptor and must go first.
  relay::os::StopRequests stop_requests_;
  QSocketNotifier stop_notifier_;
};

}  // namespace relay::app
