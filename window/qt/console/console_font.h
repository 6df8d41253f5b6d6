#pragma once

#include <QFont>

namespace relay::console {

// "Courier New" bold at 19 pixels, or another bold monospaced font where it is
// missing: wrapping counts cells, so the font must be monospaced.
QFont ConsoleFont();

// The font of the two hex digits drawn one above the other in a cell of
// `cell_width` by `line_height` pixels, sized as console/byte_digits.h says.
QFont ByteDigitFont(const QFont& console_font, qreal cell_width, int line_height);

}  // namespace relay::console
