#pragma once

// How both windows draw a received byte that has no character of its own
// (its cell holds the byte beside the placeholder: cell_text.h): as its two
// hex digits, the high one over the low, centred in the cell on a faint tint
// of their colour that keeps neighbouring bytes apart. 0x01, 0x02 and 0x7F,
// whose pictures shrunk to a cell are alike blocks, read as 0/1, 0/2 and 7/F.
// The toolkit measures and paints; the sizes and places are decided here.

#include <array>
#include <cstdint>
#include <functional>

namespace relay::console {

// The tint's opacity over the cell's background, of 255.
inline constexpr int kByteTintAlpha = 40;

// The digits of `byte`, high first: 0x7F gives {'7', 'F'}.
std::array<char, 2> HexDigits(std::uint8_t byte);

// A digit as the toolkit measures it in a font of some pixel size.
struct DigitSize {
  double advance = 0;     // the width of '0'
  double cap_height = 0;  // the height of a capital letter above the baseline
};

// The largest pixel size, up to the line's height, at which a digit leaves
// the cell two pixels each side and the two digits six pixels of the line
// between them; 5 when none does. `measure` gives a digit at a size, which
// costs a font of that size: the search starts where the console's own
// font, of `console_pixels` with `console_digit`, says it lies (digits grow
// with the size) and measures only the few sizes around it.
int ByteDigitPixels(double cell_width, int line_height, int console_pixels, DigitSize console_digit,
                    const std::function<DigitSize(int pixels)>& measure);

// Where the digits go in the cell whose left edge is `x` and top is `top`:
// the left edge of both, and the baselines of the high and the low one, each
// centred in its half of the line.
struct ByteDigitPlaces {
  double left = 0;
  double high_baseline = 0;
  double low_baseline = 0;
};
ByteDigitPlaces PlaceByteDigits(double x, int top, double cell_width, int line_height,
                                DigitSize digit);

}  // namespace relay::console
