#include <QApplication>
#include <QFont>
#include <cstdlib>

#include "window/error_box.h"
#include "window/skin.h"
#include "window/unit1.h"

namespace {

// The window's fonts are named as on the panel's first platform; map them to
// look-alikes that Debian ships, metric-compatible where one exists.
void SubstituteFonts() {
  QFont::insertSubstitutions("MS Sans Serif", {"Liberation Sans", "DejaVu Sans"});
  QFont::insertSubstitutions("Arial", {"Liberation Sans", "DejaVu Sans"});
  QFont::insertSubstitutions("Courier New", {"Liberation Mono", "DejaVu Sans Mono"});
}

// The search probes /dev. RELAY_PANEL_DEVICE_DIR points it at another folder,
// so that demonstrations and screenshots on a shared machine never touch its
// real serial devices (one of which can be the machine's own console).
serial::DiscoveryPlaces SearchPlaces() {
  serial::DiscoveryPlaces places = serial::SystemDiscoveryPlaces();
  if (const char* dir = std::getenv("RELAY_PANEL_DEVICE_DIR"); dir != nullptr && *dir != '\0')
    places.device_dir = dir;
  return places;
}

int Run(QApplication& app) {
  SubstituteFonts();
  const Skin skin = LoadSkin(DefaultSkinDir());
  app.setStyleSheet(skin.style_sheet);
  TForm1 form(SearchPlaces());
  form.show();
  return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // The window shows its handlers' failures itself (window/handler_guard.h);
  // what gets here escaped start-up or the event loop, and ends the program.
  try {
    Run(app);
  } catch (const std::exception& error) {
    ShowErrorBox(QString::fromLocal8Bit(error.what()));
  }
  return 0;
}
