#include <QApplication>
#include <cstdlib>

#include "app/run_panel.h"
#include "window/error_box.h"

namespace {

// The search probes /dev. RELAY_PANEL_DEVICE_DIR points it at another folder,
// so that demonstrations and screenshots on a shared machine never touch its
// real serial devices (one of which can be the machine's own console).
serial::DiscoveryPlaces SearchPlaces() {
  serial::DiscoveryPlaces places = serial::SystemDiscoveryPlaces();
  if (const char* dir = std::getenv("RELAY_PANEL_DEVICE_DIR"); dir != nullptr && *dir != '\0')
    places.device_dir = dir;
  return places;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // The window shows its handlers' failures itself (window/handler_guard.h);
  // what gets here escaped start-up or the event loop, and ends the program.
  try {
    return RunPanel(app, SearchPlaces());
  } catch (const std::exception& error) {
    ShowErrorBox(QString::fromLocal8Bit(error.what()));
  }
  return 0;
}
