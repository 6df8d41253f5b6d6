#pragma once

#include <QLabel>

namespace relay::window {

// A caption drawn over a soft black shadow right beneath it (no offset), so
// the light text stands out from any background the skin paints.
class ShadowLabel : public QLabel {
  Q_OBJECT
 public:
  explicit ShadowLabel(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace relay::window
