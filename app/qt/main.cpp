#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string_view>

#include "app/qt/run_panel.h"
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

constexpr const char* kUsage = R"(Usage: relay-panel [qt-option ...]
       relay-panel --help | --version
Opens the operator panel for a four-relay board on a serial port: it lists the
ports that can be opened, opens one, switches the relays and logs every byte
that passes. Closing the window closes the port.

  --help, -h  show this text and exit, without opening a window
  --version   show the version and exit, without opening a window
Qt's standard options, such as -platform or -style, are accepted too.

Environment:
  RELAY_PANEL_DEVICE_DIR  search this folder instead of /dev
  RELAY_PANEL_SHARE=0     keep the open port to the window alone, not served
                          to relayctl
  XDG_RUNTIME_DIR         where the boards relay-board-sim publishes are found

See relay-panel(1).
)";

// Checked before the application object exists, which would need a display:
// packaging checks and people ask for the version or the usage where there
// is none. Qt's own arguments may stand beside them.
bool AsksFor(int argc, char** argv, std::initializer_list<std::string_view> options) {
  for (int i = 1; i < argc; ++i) {
    for (const std::string_view option : options) {
      if (argv[i] == option) return true;
    }
  }
  return false;
}

int Print(const char* text) {
  const bool written = std::fputs(text, stdout) != EOF;
  return written && std::fflush(stdout) == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}

}  // namespace

int main(int argc, char** argv) {
  if (AsksFor(argc, argv, {"--help", "-h"})) return Print(kUsage);
  if (AsksFor(argc, argv, {"--version"})) return Print("relay-panel " RELAY_PANEL_VERSION "\n");
  QApplication app(argc, argv);
  // The window shows its handlers' failures itself (FormCore::Run);
  // what gets here escaped start-up or the event loop, and ends the program.
  try {
    return RunPanel(app, SearchPlaces());
  } catch (const std::exception& error) {
    ShowErrorBox(QString::fromLocal8Bit(error.what()));
  }
  return EXIT_FAILURE;  // the box told the operator; the status tells whoever started it
}
