#pragma once

#include <QPushButton>
#include <QWidget>

#include "protocol/relay_panel.h"

// One relay as the window draws it: the button's caption and the lamp pair.
class RelaySlotWidgets : public relay::RelaySlot {
 public:
  RelaySlotWidgets(QPushButton* button, QWidget* onLamp, QWidget* offLamp)
      : button_(button), onLamp_(onLamp), offLamp_(offLamp) {}

  std::string Caption() const override { return button_->text().toStdString(); }
  void SetCaption(std::string_view caption) override {
    button_->setText(QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));
  }
  void SetOnLampVisible(bool visible) override { onLamp_->setVisible(visible); }
  void SetOffLampVisible(bool visible) override { offLamp_->setVisible(visible); }

 private:
  QPushButton* button_;
  QWidget* onLamp_;
  QWidget* offLamp_;
};
