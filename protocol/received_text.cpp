#include "protocol/received_text.h"

#include <array>
#include <string>

namespace relay {

namespace {

constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kLf = 0x0A;
constexpr char32_t kUndefined = 0xFFFD;  // REPLACEMENT CHARACTER

// Windows-1252 0x80..0x9F; kUndefined where the code page defines nothing.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC,     kUndefined, 0x201A, 0x0192, 0x201E, 0x2026,     0x2020, 0x2021,
    0x02C6,     0x2030,     0x0160, 0x2039, 0x0152, kUndefined, 0x017D, kUndefined,
    kUndefined, 0x2018,     0x2019, 0x201C, 0x201D, 0x2022,     0x2013, 0x2014,
    0x02DC,     0x2122,     0x0161, 0x203A, 0x0153, kUndefined, 0x017E, 0x0178};

char32_t CodePoint(std::uint8_t byte) {
  if (byte < 0x20) return 0x2400 + byte;  // control pictures: U+2401 for 0x01 ...
  if (byte == 0x7F) return 0x2421;        // SYMBOL FOR DELETE
  if (byte >= 0x80 && byte < 0xA0) return kHighControls[byte - 0x80];
  return byte;  // ASCII and Latin-1 agree with Windows-1252 from 0xA0 on
}

std::string Utf8(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

// The line breaks and the tab stand as themselves, NUL as nothing. Each text
// is returned whole, not assigned over its control picture afterwards: GCC 12
// (the mingw build, at -O2) takes a short literal assigned to a std::string
// for an overlapping copy and warns (-Wrestrict).
std::string TextOf(std::uint8_t byte) {
  switch (byte) {
    case 0x00:
      return {};
    case 0x09:
      return "\t";
    case kCr:
    case kLf:
      return "\n";
    default:
      return Utf8(CodePoint(byte));
  }
}

std::array<std::string, 256> BuildTable() {
  std::array<std::string, 256> table;
  for (int b = 0; b < 256; ++b) table[b] = TextOf(static_cast<std::uint8_t>(b));
  return table;
}

}  // namespace

std::string_view ReceivedByteText(std::uint8_t byte, std::uint8_t previous) {
  static const std::array<std::string, 256> kTable = BuildTable();
  if (byte == kLf && previous == kCr) return {};  // the CR already broke the line
  return kTable[byte];
}

}  // namespace relay
