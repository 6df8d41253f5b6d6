/*
 * Ends an error box's message with a full stop, judged by its last byte.
 */
#include "panel/error_box_text.h"

namespace relay::panel {

std::string ErrorBoxText(std::string_view message) {
  std::string text(message);
  // The cast keeps a last byte of 0x80 or more, as in a message ending in "ã", above '.'; as a
  // signed char it would be negative.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  return text;
}

}  // namespace relay::panel
