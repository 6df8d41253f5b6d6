#pragma once

#include <QPushButton>
#include <QWidget>
#include <string>

#include "panel/accessible_names.h"
#include "protocol/relay_panel.h"

namespace relay::window {

// One relay as the window draws it: the button's caption and the lamp pair,
// and what a screen reader says of them.
//
// The relay's state is what this holds; the widgets follow it on the next turn
// of the event loop. Showing or hiding a lamp makes Qt look for the widget
// under the mouse, a round trip to the X server, and under a flood of frames
// that was most of a display step's cost. The operator sees the window only
// as it is painted, a frame at a time, so nothing visible is lost.
//
// A screen reader is told the relay's number as the form's captions show it
// ("Relé 0" to "Relé 3"); the button names what a press does, and the button
// and both lamps describe the relay as the lamps show it ("Relé 0: ligado").
class RelaySlotWidgets : public relay::RelaySlot {
 public:
  RelaySlotWidgets(int relay, QPushButton* button, QWidget* on_lamp, QWidget* off_lamp)
      : relay_(relay),
        button_(button),
        on_lamp_(on_lamp),
        off_lamp_(off_lamp),
        caption_(button->text().toStdString()) {
    on_lamp_->setAccessibleName(QString::fromStdString(panel::OnLampName(relay_)));
    off_lamp_->setAccessibleName(QString::fromStdString(panel::OffLampName(relay_)));
  }

  std::string Caption() const override { return caption_; }
  void SetCaption(std::string_view caption) override {
    caption_ = caption;
    ApplySoon();
  }
  void SetOnLampVisible(bool visible) override {
    on_lamp_visible_ = visible;
    ApplySoon();
  }
  void SetOffLampVisible(bool visible) override {
    off_lamp_visible_ = visible;
    ApplySoon();
  }

  // Brings the widgets in line with the state now.
  void Apply() {
    apply_pending_ = false;
    const QString caption = QString::fromStdString(caption_);
    if (button_->text() != caption) button_->setText(caption);
    if (Shown(on_lamp_) != on_lamp_visible_) on_lamp_->setVisible(on_lamp_visible_);
    if (Shown(off_lamp_) != off_lamp_visible_) off_lamp_->setVisible(off_lamp_visible_);
    Describe();
  }

 private:
  // Shown with the window, whether or not the window is shown yet.
  static bool Shown(const QWidget* lamp) { return lamp->isVisibleTo(lamp->parentWidget()); }

  // Named after the caption's action ("ON" switches on); the state is the
  // one the lamps show. Set only on a change: each change is news to a screen
  // reader.
  void Describe() {
    const bool on = caption_ == relay::kCaptionWhenOn;
    SetAccessibleText(button_, QString::fromStdString(panel::RelayButtonName(relay_, on)),
                      StateText());
    SetAccessibleText(on_lamp_, on_lamp_->accessibleName(), StateText());
    SetAccessibleText(off_lamp_, off_lamp_->accessibleName(), StateText());
  }

  QString StateText() const {
    return QString::fromStdString(panel::RelayStateText(relay_, on_lamp_visible_));
  }

  static void SetAccessibleText(QWidget* widget, const QString& name, const QString& description) {
    if (widget->accessibleName() != name) widget->setAccessibleName(name);
    if (widget->accessibleDescription() != description)
      widget->setAccessibleDescription(description);
  }

  // The queued call is tied to the button: the form destroys this object and
  // then its buttons with no event loop between, and a deleted button's calls
  // are dropped.
  void ApplySoon() {
    if (apply_pending_) return;
    apply_pending_ = true;
    QMetaObject::invokeMethod(
        button_, [this] { Apply(); }, Qt::QueuedConnection);
  }

  int relay_;
  QPushButton* button_;
  QWidget* on_lamp_;
  QWidget* off_lamp_;
  std::string caption_;
  // Every relay starts shown off, as the form does.
  bool on_lamp_visible_ = false;
  bool off_lamp_visible_ = true;
  bool apply_pending_ = false;
};

}  // namespace relay::window
