#include "window/qt/shadow_label.h"

#include <QPainter>

namespace relay::window {

namespace {

// The shadow is the text stamped around its own place, fainter further out:
// a small blur that stays dark enough to read against a light skin.
constexpr int kShadowRadius = 2;
constexpr int kShadowAlpha = 70;

}  // namespace

ShadowLabel::ShadowLabel(QWidget* parent) : QLabel(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
}

void ShadowLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(font());
  const int flags = static_cast<int>(alignment());
  for (int dx = -kShadowRadius; dx <= kShadowRadius; ++dx) {
    for (int dy = -kShadowRadius; dy <= kShadowRadius; ++dy) {
      const int distance = std::abs(dx) + std::abs(dy);
      if (distance == 0 || distance > kShadowRadius + 1) continue;
      painter.setPen(QColor(0, 0, 0, kShadowAlpha / distance));
      painter.drawText(rect().translated(dx, dy), flags, text());
    }
  }
  // The skin gives these labels no colour of their own, which means white.
  painter.setPen(Qt::white);
  painter.drawText(rect(), flags, text());
}

}  // namespace relay::window
