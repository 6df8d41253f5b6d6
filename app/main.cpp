#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "app/run_panel.h"
#include "window/qt/error_box.h"

using namespace relay::window;

namespace {

// The search probes /dev. RELAY_PANEL_DEVICE_DIR points it at another folder,
// so that demonstrations and screenshots on a shared machine never touch its
// real serial devices (one of which can be the machine's own console).
relay::serial::DiscoveryPlaces SearchPlaces() {
  relay::serial::DiscoveryPlaces places = relay::serial::SystemDiscoveryPlaces();
  if (const char* dir = std::getenv("RELAY_PANEL_DEVICE_DIR"); dir != nullptr && *dir != '\0')
    places.device_dir = dir;
  return places;
}

// Checked before the application object exists, which would need a display:
// packaging checks and people ask for the version where there is none. Qt's
// own arguments may stand beside it.
bool AsksForVersion(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--version") return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (AsksForVersion(argc, argv)) {
    const bool written = std::puts("relay-panel " RELAY_PANEL_VERSION) != EOF;
    return written && std::fflush(stdout) == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
  }
  QApplication app(argc, argv);
  // The window shows its handlers' failures itself (FormCore::Run);
  // what gets here escaped start-up or the event loop, and ends the program.
  try {
    return RunPanel(app, SearchPlaces());
  } catch (const std::exception& error) {
    ShowErrorBox(QString::fromLocal8Bit(error.what()));
  }
  return 0;
}
