#include "window/qt/console/console_font.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

namespace relay::console {

namespace {

constexpr int kPixelSize = 19;
constexpr int kSmallestDigits = 5;

QFont Styled(QFont font) {
  font.setPixelSize(kPixelSize);
  font.setBold(true);
  font.setStyleHint(QFont::Monospace);
  font.setFixedPitch(true);
  return font;
}

QFont Sized(QFont font, int pixels) {
  font.setPixelSize(pixels);
  return font;
}

bool DigitsFit(const QFont& digits, qreal cell_width, int line_height) {
  const QFontMetricsF metrics(digits);
  return metrics.horizontalAdvance(QLatin1Char('0')) + 4 <= cell_width &&
         2 * metrics.capHeight() + 6 <= line_height;
}

// Digits grow with the font's size, so the console font's own digits tell
// about where the largest that fits lies without loading a font of each size.
int EstimatedDigitPixels(const QFont& console_font, qreal cell_width, int line_height) {
  const QFontMetricsF metrics(console_font);
  const qreal advance = metrics.horizontalAdvance(QLatin1Char('0'));
  const qreal cap = metrics.capHeight();
  if (advance <= 0 || cap <= 0) return line_height;
  const qreal scale = std::min((cell_width - 4) / advance, (line_height - 6) / (2 * cap));
  const int pixels = static_cast<int>(std::floor(QFontInfo(console_font).pixelSize() * scale));
  return std::clamp(pixels, kSmallestDigits, std::max(line_height, kSmallestDigits));
}

}  // namespace

QFont ConsoleFont() {
  const QFont preferred = Styled(QFont(QStringLiteral("Courier New")));
  if (QFontInfo(preferred).fixedPitch()) return preferred;
  return Styled(QFontDatabase::systemFont(QFontDatabase::FixedFont));
}

// From the estimate up while the next size still fits, or down until one
// does; the smallest size when none fits.
QFont ByteDigitFont(const QFont& console_font, qreal cell_width, int line_height) {
  const auto fits = [&](int pixels) {
    return DigitsFit(Sized(console_font, pixels), cell_width, line_height);
  };
  int pixels = EstimatedDigitPixels(console_font, cell_width, line_height);
  if (fits(pixels)) {
    while (pixels < line_height && fits(pixels + 1)) ++pixels;
  } else {
    while (pixels > kSmallestDigits && !fits(pixels)) --pixels;
  }
  return Sized(console_font, pixels);
}

}  // namespace relay::console
