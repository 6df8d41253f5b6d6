#include "shadow_label.h"

#include <QGraphicsDropShadowEffect>

ShadowLabel::ShadowLabel(QWidget* parent) : QLabel(parent) {
  auto* shadow = new QGraphicsDropShadowEffect(this);
  shadow->setOffset(0, 0);
  shadow->setBlurRadius(8);
  shadow->setColor(Qt::black);
  setGraphicsEffect(shadow);
  // The skin gives these labels no colour of their own, which means white.
  setStyleSheet("color: white; background: transparent;");
}
