/*
 * Turns any bytes into a quoted JSON string that is valid UTF-8. JsonString consumes the text from
 * the front, escaping ASCII through AppendEscaped and letting Utf8Length decide whether other
 * bytes are copied or replaced.
 */
#include "relayctl/json_text.h"

#include <cstdint>
#include <cstdio>

namespace relay::relayctl {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The length of the valid UTF-8 sequence at the start of `text`; 0 if none.
// Overlong forms, surrogates and code points past U+10FFFF are invalid.
std::size_t Utf8Length(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(0);
  std::size_t length = 0;
  // Leads 0xC0 and 0xC1 could only begin overlong forms, and those from 0xF5 up would pass
  // U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  if (lead >= 0xE0 && lead <= 0xEF) length = 3;
  if (lead >= 0xF0 && lead <= 0xF4) length = 4;
  if (length == 0) return 0;
  // Keeps the lead's payload bits: for E2 82 AC the mask is 0x0F, and the code grows from 0x2 to
  // 0x82 to 0x20AC.
  std::uint32_t code = lead & (0x7Fu >> length);
  // Must precede the loop, which would otherwise read past the end of a cut-off sequence.
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0u) != 0x80u) return 0;
    code = (code << 6) | (byte(i) & 0x3Fu);
  }
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  return overlong || surrogate || code > 0x10FFFF ? 0 : length;
}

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
    const std::size_t length = Utf8Length(text);
    out += length > 0 ? text.substr(0, length) : kReplacement;
    // Skipping a single bad byte keeps what follows: C3 then "A" gives U+FFFD and "A".
    text.remove_prefix(length > 0 ? length : 1);
  }
  out += '"';
  return out;
}

}  // namespace relay::relayctl
