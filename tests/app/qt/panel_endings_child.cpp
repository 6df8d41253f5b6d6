// The panel as a program, for the endings test: it searches the given device
// folder, opens the first port found as the operator would, says "open" on
// standard output, and then runs until it is ended. With "exit" it ends
// itself through exit() shortly after, as a library does when the display
// connection is lost.
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/qt/run_panel.h"
#include "window/qt/unit1.h"

using namespace relay::window;

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const bool exit_inside = argc > 2 && std::strcmp(argv[2], "exit") == 0;
  const relay::serial::DiscoveryPlaces places{argv[1],
                                              std::filesystem::path(argv[1]) / "no-such-folder"};
  int qt_argc = 1;
  QApplication app(qt_argc, argv);
  return RunPanel(app, places, [exit_inside](TForm1& form) {
    form.Core().sButton3Click();
    form.Core().sButton4Click();
    std::puts(form.Connection().PortOpen() ? "open" : "not open");
    std::fflush(stdout);
    if (exit_inside) QTimer::singleShot(100, [] { std::exit(1); });
  });
}
