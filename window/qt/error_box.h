#pragma once

#include <QString>

class QWidget;

namespace relay::window {

// The text an error box shows for an exception's message: the message, with a
// full stop added when it is not empty and its last character sorts above "."
// (so "Failed" gets one, "Failed." and "Failed!" do not).
QString ErrorBoxText(const QString& message);

// The application's title: the executable's file name without folder and
// extension, every letter but the first in lower case ("RELAY-PANEL" gives
// "Relay-panel"; "relay-panel" stays as it is).
QString ApplicationTitle(const QString& executable_path);

// Shows the standard error box: error icon, one OK button, the application's
// title as caption. Blocks until the operator closes it.
void ShowErrorBox(const QString& message, QWidget* parent = nullptr);

}  // namespace relay::window
