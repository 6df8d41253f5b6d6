#pragma once

#include <QApplication>
#include <functional>

#include "serial/port_discovery.h"

namespace relay::window {
class TForm1;
}

// The window's fonts are named as on the panel's first platform; this maps
// them, for the whole process, to look-alikes that Debian ships,
// metric-compatible where one exists.
void SubstituteFonts();

// What the application needs before its window is built: the fonts the form
// names mapped to Debian's, Qt's own texts in Portuguese, the desktop entry's
// name. RunPanel does this first.
void SetUpApplication(QApplication& app);

// Shows the panel's window and runs the event loop until the program ends,
// by a window close, a stop signal or the window destroyed; returns the
// program's exit status. `on_shown` runs once the window is up (tests use it
// to open a port as the operator would).
int RunPanel(QApplication& app, const relay::serial::DiscoveryPlaces& places,
             const std::function<void(relay::window::TForm1&)>& on_shown = {});
