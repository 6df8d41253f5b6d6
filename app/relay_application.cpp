/*
 * Wraps Qt's event delivery, so a handler's exception stops here instead of unwinding the event
 * loop.
 */
#include "app/relay_application.h"

#include "window/error_box.h"

RelayApplication::RelayApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool RelayApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    ShowErrorBox(QString::fromLocal8Bit(error.what()));
  } catch (...) {
    ShowErrorBox(QString());
  }
  // Reached only after a caught exception.
  return false;
}
