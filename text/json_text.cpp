/*
 * Builds the quoted string in one pass: ASCII bytes are escaped one at a time, longer valid
 * sequences are copied whole, and other bytes are replaced.
 */
#include "text/json_text.h"

#include <cstdint>
#include <cstdio>

#include "text/utf8.h"

namespace relay::text {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

void AppendEscaped(std::string& out, char c) {
  switch (c) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    default:
      break;
  }
  if (static_cast<unsigned char>(c) < 0x20) {
    char code[8];
    std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned>(c));
    out += code;
    return;
  }
  out += c;
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  while (!text.empty()) {
    if (static_cast<unsigned char>(text[0]) < 0x80) {
      AppendEscaped(out, text[0]);
      text.remove_prefix(1);
      continue;
    }
    const std::size_t length = Utf8SequenceLength(text);
    out += length > 0 ? text.substr(0, length) : kReplacement;
    // An invalid byte advances by one only, so what follows is tried afresh: C3 41 gives U+FFFD,
    // then A.
    text.remove_prefix(length > 0 ? length : 1);
  }
  out += '"';
  return out;
}

}  // namespace relay::text
