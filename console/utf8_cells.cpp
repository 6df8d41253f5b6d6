/*
 * Turns bytes into code points one sequence at a time, folds carriage returns into line breaks and
 * appends one cell for each result. Every step consumes at least one byte, so malformed input
 * cannot stall the loop.
 */
#include "console/utf8_cells.h"

namespace relay::console {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

int SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

// Decodes the sequence at `pos`, advancing past it.
char32_t DecodeOne(std::string_view utf8, std::size_t& pos) {
  const auto lead = static_cast<unsigned char>(utf8[pos]);
  const int length = SequenceLength(lead);
  if (length == 0 || pos + length > utf8.size()) {
    ++pos;
    return kReplacement;
  }
  if (length == 1) return utf8[pos++];
  // Keeps the lead byte's payload bits: for length 3 the mask is 0x0F, so 0xE2 gives 2.
  char32_t cp = lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(utf8[pos + i]);
    if ((next & 0xC0) != 0x80) {
      // The byte that broke the sequence is left for the next call: E2 41 gives U+FFFD, then 'A'.
      pos += i;
      return kReplacement;
    }
    cp = (cp << 6) | (next & 0x3F);
  }
  pos += length;
  return cp;
}

}  // namespace

void AppendUtf8Cells(std::string_view utf8, std::uint32_t rgb, std::vector<Cell>& out) {
  for (std::size_t pos = 0; pos < utf8.size();) {
    char32_t cp = DecodeOne(utf8, pos);
    if (cp == U'\r') {
      if (pos < utf8.size() && utf8[pos] == '\n') ++pos;
      cp = U'\n';
    }
    out.push_back({cp, rgb});
  }
}

}  // namespace relay::console
