// The panel as a program on whatever platform Qt is given, for the Wayland
// stage (scripts/test-wayland.sh): it searches the given device folder and
// opens the first port found as the operator would, waits until the
// compositor has shown the window, then clicks relay 0's button through
// Qt's test API. It says on standard output what it saw, one fact a line
// ("platform wayland", "desktop org.example...", "open", "exposed",
// "clicked"), and then runs until it is ended.
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <cstdio>

#include "app/qt/run_panel.h"
#include "window/qt/unit1.h"

using relay::window::TForm1;

namespace {

void Say(const QString& line) {
  std::puts(line.toLocal8Bit().constData());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const relay::serial::DiscoveryPlaces places{argv[1],
                                              std::filesystem::path(argv[1]) / "no-such-folder"};
  int qt_argc = 1;
  QApplication app(qt_argc, argv);
  return RunPanel(app, places, [](TForm1& form) {
    Say("platform " + QGuiApplication::platformName());
    Say("desktop " + QGuiApplication::desktopFileName());
    form.Core().sButton3Click();
    form.Core().sButton4Click();
    Say(form.Connection().PortOpen() ? "open" : "not open");
    if (!QTest::qWaitForWindowExposed(&form, 5000)) return Say("not exposed");
    Say("exposed");
    QTest::mouseClick(form.RelayButton(0), Qt::LeftButton);
    Say("clicked");
  });
}
