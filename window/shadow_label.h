#pragma once

#include <QLabel>

// A caption drawn over a soft black shadow right beneath it (no offset), so
// the text glows out of any background the skin paints.
class ShadowLabel : public QLabel {
  Q_OBJECT
 public:
  explicit ShadowLabel(QWidget* parent = nullptr);
};
