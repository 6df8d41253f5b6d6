#include "window/qt/console/console_font.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>

namespace relay::console {

namespace {

constexpr int kPixelSize = 19;

QFont Styled(QFont font) {
  font.setPixelSize(kPixelSize);
  font.setBold(true);
  font.setStyleHint(QFont::Monospace);
  font.setFixedPitch(true);
  return font;
}

}  // namespace

QFont ConsoleFont() {
  const QFont preferred = Styled(QFont(QStringLiteral("Courier New")));
  if (QFontInfo(preferred).fixedPitch()) return preferred;
  return Styled(QFontDatabase::systemFont(QFontDatabase::FixedFont));
}

QFont ByteDigitFont(const QFont& console_font, qreal cell_width, int line_height) {
  QFont digits = console_font;
  for (int pixels = line_height; pixels > 4; --pixels) {
    digits.setPixelSize(pixels);
    const QFontMetricsF metrics(digits);
    if (metrics.horizontalAdvance(QLatin1Char('0')) + 4 <= cell_width &&
        2 * metrics.capHeight() + 6 <= line_height)
      break;
  }
  return digits;
}

}  // namespace relay::console
