#pragma once

class QWidget;

namespace relay::window {

// What keyboard and screen-reader users need of the form beyond what it
// shows: a name for every control whose caption does not say what it is
// (panel/accessible_names.h), and Enter pressing the focused button as Space
// does (outside a dialog, Qt's buttons take only Space). The relays' names
// and states follow the relays (window/qt/relay_slot_widgets.h).
void NameControlsForScreenReaders(QWidget& window);
void PressButtonsWithEnter(QWidget& window);

}  // namespace relay::window
