/*
 * Passes caption and lamp changes straight to the Qt widgets, which alone hold the state.
 */
#pragma once

#include <QPushButton>
#include <QWidget>

#include "protocol/relay_panel.h"

// One relay as the window draws it: the button's caption and the lamp pair.
class RelaySlotWidgets : public relay::RelaySlot {
 public:
  // The widgets are borrowed and not deleted here, so they must outlive every call on this object.
  RelaySlotWidgets(QPushButton* button, QWidget* on_lamp, QWidget* off_lamp)
      : button_(button), on_lamp_(on_lamp), off_lamp_(off_lamp) {}

  std::string Caption() const override { return button_->text().toStdString(); }
  void SetCaption(std::string_view caption) override {
    // The length goes along because a string_view need not end in a null.
    button_->setText(QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));
  }
  void SetOnLampVisible(bool visible) override { on_lamp_->setVisible(visible); }
  void SetOffLampVisible(bool visible) override { off_lamp_->setVisible(visible); }

 private:
  QPushButton* button_;
  QWidget* on_lamp_;
  QWidget* off_lamp_;
};
