// The two stacked hex digits of a byte with no character: their size and places.
#include "console/byte_digits.h"

#include <gtest/gtest.h>

namespace relay::console {
namespace {

// A digit half as wide and half as tall (to its cap) as the font's size.
DigitSize HalfOfSize(int pixels) { return {pixels / 2.0, pixels / 2.0}; }

TEST(ByteDigits, AreTheByteHighDigitFirst) {
  EXPECT_EQ(HexDigits(0x00), (std::array<char, 2>{'0', '0'}));
  EXPECT_EQ(HexDigits(0x7F), (std::array<char, 2>{'7', 'F'}));
  EXPECT_EQ(HexDigits(0xA5), (std::array<char, 2>{'A', '5'}));
}

// 16 pixels fit a 12-wide cell (8 + 4) and a 22-high line (2 × 8 + 6) just;
// a hair less of either takes the size below. Wherever the console font's
// digit puts the search's start, it ends at the same size.
TEST(ByteDigits, TakeTheLargestSizeThatLeavesTheirMargins) {
  const struct {
    double cell_width;
    int line_height;
    int pixels;
  } cases[] = {
      {12, 22, 16}, {11.99, 22, 15}, {12, 21, 15}, {40, 22, 16}, {4, 22, 5}, {12, 6, 5},
  };
  for (const auto& row : cases) {
    for (const int console_pixels : {19, 8, 40}) {
      EXPECT_EQ(ByteDigitPixels(row.cell_width, row.line_height, console_pixels,
                                HalfOfSize(console_pixels), HalfOfSize),
                row.pixels)
          << row.cell_width << " x " << row.line_height << " from " << console_pixels;
    }
    EXPECT_EQ(ByteDigitPixels(row.cell_width, row.line_height, 19, {}, HalfOfSize), row.pixels)
        << "a font that gives no digit's size";
  }
}

// The console font's digit, scaled, says where to look: only the sizes
// around the answer are measured, not every one from the line's height down.
TEST(ByteDigits, MeasureFewSizes) {
  int measured = 0;
  const auto counting = [&](int pixels) {
    ++measured;
    return HalfOfSize(pixels);
  };
  EXPECT_EQ(ByteDigitPixels(12, 60, 19, HalfOfSize(19), counting), 16);
  EXPECT_LE(measured, 2);
}

TEST(ByteDigits, StandCentredEachInItsHalfOfTheLine) {
  const ByteDigitPlaces at = PlaceByteDigits(2, 10, 12, 20, {6, 7});
  EXPECT_DOUBLE_EQ(at.left, 5);              // (12 - 6) / 2 past the cell's edge
  EXPECT_DOUBLE_EQ(at.high_baseline, 18.5);  // (10 + 7) / 2 into the upper half
  EXPECT_DOUBLE_EQ(at.low_baseline, 28.5);
}

}  // namespace
}  // namespace relay::console
