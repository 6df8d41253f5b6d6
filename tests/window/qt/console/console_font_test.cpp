// The console's fonts: the stacked digits of a received byte are the largest
// that fit its cell, whatever the console's size.

#include "window/qt/console/console_font.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QtMath>

namespace {

using relay::console::ByteDigitFont;
using relay::console::ConsoleFont;

struct Cell {
  qreal width;
  int height;
};

// As the console measures its own cell.
Cell CellOf(const QFont& console) {
  const QFontMetricsF metrics(console);
  return {metrics.horizontalAdvance(QLatin1Char('M')), qCeil(metrics.lineSpacing())};
}

bool Fits(QFont digits, int pixels, Cell cell) {
  digits.setPixelSize(pixels);
  const QFontMetricsF metrics(digits);
  return metrics.horizontalAdvance(QLatin1Char('0')) + 4 <= cell.width &&
         2 * metrics.capHeight() + 6 <= cell.height;
}

// The console's own size, and cells narrower or shorter than its font's, so
// that the width bounds the digits in some rows and the height in others.
struct Row {
  int console_pixels;
  qreal narrower_by;
  int shorter_by;
};

constexpr Row kRows[] = {{19, 0, 0}, {12, 0, 0}, {15, 0, 0}, {24, 0, 0}, {31, 0, 0},
                         {19, 3, 0}, {19, 0, 8}, {24, 5, 0}, {24, 0, 12}};

TEST(ByteDigitFont, IsTheLargestSizeThatFitsTheCell) {
  for (const Row& row : kRows) {
    QFont console = ConsoleFont();
    console.setPixelSize(row.console_pixels);
    Cell cell = CellOf(console);
    cell.width -= row.narrower_by;
    cell.height -= row.shorter_by;
    const int pixels = ByteDigitFont(console, cell.width, cell.height).pixelSize();
    SCOPED_TRACE(testing::Message() << row.console_pixels << " px console, cell " << cell.width
                                    << " x " << cell.height << ": digits of " << pixels << " px");
    EXPECT_TRUE(Fits(console, pixels, cell));
    EXPECT_LE(pixels, cell.height);
    if (pixels < cell.height) {
      EXPECT_FALSE(Fits(console, pixels + 1, cell));
    }
  }
}

TEST(ByteDigitFont, SmallestSizeWhenNoneFits) {
  const QFont console = ConsoleFont();
  EXPECT_EQ(ByteDigitFont(console, 4, 6).pixelSize(), 5);
}

}  // namespace
