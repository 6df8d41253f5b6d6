/*
 * Writes bytes out for a report in one pass, opening and closing quotes as printable runs begin
 * and end.
 */
#include "board_check/readable_bytes.h"

#include <cstdio>

namespace relay::board_check {
namespace {

bool ShownAsItIs(unsigned char byte) { return byte >= 0x20 && byte < 0x7F && byte != '"'; }

std::string Hex(unsigned char byte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(byte));
  return text;
}

}  // namespace

std::string ReadableBytes(std::string_view bytes) {
  std::string text;
  bool quoted = false;
  for (const char c : bytes) {
    // Where char is signed, a byte such as 0x80 would otherwise be negative and print as
    // 0xFFFFFF80.
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = ShownAsItIs(byte);
    // The quote closes before the space is added: A, 0x0D, B gives "A" 0x0D "B".
    if (quoted && !plain) {
      text += '"';
      quoted = false;
    }
    if (!quoted && !text.empty()) text += ' ';
    if (plain && !quoted) {
      text += '"';
      quoted = true;
    }
    text += plain ? std::string(1, c) : Hex(byte);
  }
  if (quoted) text += '"';
  return text;
}

}  // namespace relay::board_check
