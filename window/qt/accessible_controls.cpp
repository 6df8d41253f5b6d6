/*
 * Gives the form's controls their screen-reader texts from a fixed table and lets Enter press its
 * buttons. Both functions search the window's existing children, so the form must be built before
 * they run.
 */
#include "window/qt/accessible_controls.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <stdexcept>

#include "panel/accessible_names.h"

namespace relay::window {
namespace {

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void Name(QWidget* widget, const panel::AccessibleText& text) {
  widget->setAccessibleName(FromUtf8(text.name));
  // Without a description, the one the widget has stays.
  if (!text.description.empty()) widget->setAccessibleDescription(FromUtf8(text.description));
}

}  // namespace

// A list's edit field takes the focus, so it carries the list's name too.
void NameControlsForScreenReaders(QWidget& window) {
  for (const panel::AccessibleText& text : panel::FixedAccessibleTexts()) {
    auto* control = window.findChild<QWidget*>(FromUtf8(text.control));
    // A table entry without its control stops with an error rather than leaving a control silently
    // unnamed.
    if (control == nullptr)
      throw std::logic_error("the form has no control " + std::string(text.control));
    Name(control, text);
    if (auto* list = qobject_cast<QComboBox*>(control); list != nullptr && list->lineEdit())
      Name(list->lineEdit(), text);
  }
}

void PressButtonsWithEnter(QWidget& window) {
  for (QPushButton* button : window.findChildren<QPushButton*>()) button->setAutoDefault(true);
}

}  // namespace relay::window
