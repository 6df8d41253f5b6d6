/*
 * Picks the console's monospaced font and sizes the font for stacked byte digits by measuring
 * candidates.
 */
#include "window/qt/console/console_font.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>

#include "console/byte_digits.h"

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

QFont Sized(QFont font, int pixels) {
  font.setPixelSize(pixels);
  return font;
}

DigitSize DigitOf(const QFont& font) {
  const QFontMetricsF metrics(font);
  return {metrics.horizontalAdvance(QLatin1Char('0')), metrics.capHeight()};
}

}  // namespace

QFont ConsoleFont() {
  const QFont preferred = Styled(QFont(QStringLiteral("Courier New")));
  // QFontInfo describes the font actually found, not the one asked for; the request itself always
  // says fixed pitch, since Styled sets it.
  if (QFontInfo(preferred).fixedPitch()) return preferred;
  return Styled(QFontDatabase::systemFont(QFontDatabase::FixedFont));
}

QFont ByteDigitFont(const QFont& console_font, qreal cell_width, int line_height) {
  // ByteDigitPixels gets the digit's size in the console font and a function that measures it at
  // another pixel size.
  return Sized(console_font,
               ByteDigitPixels(cell_width, line_height, QFontInfo(console_font).pixelSize(),
                               DigitOf(console_font),
                               [&](int pixels) { return DigitOf(Sized(console_font, pixels)); }));
}

}  // namespace relay::console
