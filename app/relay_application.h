#pragma once

#include <QApplication>

// The application object. An exception that a handler lets escape is shown in
// the error box where the event loop dispatched it, and the program goes on.
class RelayApplication : public QApplication {
 public:
  RelayApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};
