#include <QFont>

#include "error_box.h"
#include "relay_application.h"
#include "skin.h"
#include "unit1.h"

namespace {

// The window's fonts are named as on the panel's first platform; map them to
// look-alikes that Debian ships, metric-compatible where one exists.
void SubstituteFonts() {
  QFont::insertSubstitutions("MS Sans Serif", {"Liberation Sans", "DejaVu Sans"});
  QFont::insertSubstitutions("Arial", {"Liberation Sans", "DejaVu Sans"});
  QFont::insertSubstitutions("Courier New", {"Liberation Mono", "DejaVu Sans Mono"});
}

int Run(RelayApplication& app) {
  SubstituteFonts();
  const Skin skin = LoadSkin(DefaultSkinDir());
  app.setStyleSheet(skin.styleSheet);
  TForm1 form;
  form.show();
  return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
  RelayApplication app(argc, argv);
  try {
    Run(app);
  } catch (const std::exception& error) {
    ShowErrorBox(QString::fromLocal8Bit(error.what()));
  }
  return 0;
}
