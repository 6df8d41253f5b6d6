#include "app/qt/run_panel.h"

#include <QFont>
#include <QGuiApplication>

#include "app/qt/process_endings.h"
#include "app/qt/qt_translations.h"
#include "window/qt/skin.h"
#include "window/qt/unit1.h"

using namespace relay::window;

void SubstituteFonts() {
  QFont::insertSubstitutions("MS Sans Serif", {"Liberation Sans", "DejaVu Sans"});
  QFont::insertSubstitutions("Arial", {"Liberation Sans", "DejaVu Sans"});
  QFont::insertSubstitutions("Courier New", {"Liberation Mono", "DejaVu Sans Mono"});
}

void SetUpApplication(QApplication& app) {
  SubstituteFonts();
  LoadQtTranslations(app);
  // Names the desktop entry, whose icon and name a Wayland compositor shows
  // for the window (the window's own icon is X11's way).
  QGuiApplication::setDesktopFileName(QStringLiteral("org.example.relay_panel"));
}

int RunPanel(QApplication& app, const relay::serial::DiscoveryPlaces& places,
             const std::function<void(TForm1&)>& on_shown) {
  SetUpApplication(app);
  const Skin skin = LoadSkin(DefaultSkinDir());
  app.setStyleSheet(skin.style_sheet);
  TForm1 form(places);
  relay::app::ProcessEndings endings(form);
  form.show();
  if (on_shown) on_shown(form);
  return endings.ExitStatus(app.exec());
}
