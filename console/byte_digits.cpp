/*
 * Finds the font size and the positions at which two stacked hex digits fit one console cell.
 * ByteDigitPixels scales the console font's digit to a first guess, then corrects it a pixel at a
 * time with the caller's measure. PlaceByteDigits centres a digit of given measurements and keeps
 * no state.
 */
#include "console/byte_digits.h"

#include <algorithm>
#include <cmath>

namespace relay::console {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr int kSmallestPixels = 5;

bool Fits(DigitSize digit, double cell_width, int line_height) {
  return digit.advance + 4 <= cell_width && 2 * digit.cap_height + 6 <= line_height;
}

// Where the console font's digit, scaled, would just fit.
int EstimatedPixels(double cell_width, int line_height, int console_pixels, DigitSize digit) {
  if (digit.advance <= 0 || digit.cap_height <= 0) return line_height;
  // The tighter direction decides: a cell 10 wide and 20 high with a 16 pixel font whose digit is
  // 8 by 11 gives min(0.75, 0.636), so 10 pixels.
  const double scale =
      std::min((cell_width - 4) / digit.advance, (line_height - 6) / (2 * digit.cap_height));
  const int pixels = static_cast<int>(std::floor(console_pixels * scale));
  // The inner max keeps the upper bound from falling below the lower one on a very low line, which
  // std::clamp does not allow.
  return std::clamp(pixels, kSmallestPixels, std::max(line_height, kSmallestPixels));
}

}  // namespace

std::array<char, 2> HexDigits(std::uint8_t byte) {
  return {kHexDigits[byte >> 4], kHexDigits[byte & 0xF]};
}

int ByteDigitPixels(double cell_width, int line_height, int console_pixels, DigitSize console_digit,
                    const std::function<DigitSize(int pixels)>& measure) {
  const auto fits = [&](int pixels) { return Fits(measure(pixels), cell_width, line_height); };
  int pixels = EstimatedPixels(cell_width, line_height, console_pixels, console_digit);
  if (fits(pixels)) {
    while (pixels < line_height && fits(pixels + 1)) ++pixels;
  } else {
    while (pixels > kSmallestPixels && !fits(pixels)) --pixels;
  }
  return pixels;
}

ByteDigitPlaces PlaceByteDigits(double x, int top, double cell_width, int line_height,
                                DigitSize digit) {
  const double half = line_height / 2.0;
  const double baseline = (half + digit.cap_height) / 2;
  return {x + (cell_width - digit.advance) / 2, top + baseline, top + half + baseline};
}

}  // namespace relay::console
