/*
 * Turns a mode text into a LineMode, or into nothing if any part is wrong. The text is cut at its
 * commas into trimmed views, each field has its own strict parser, and the ranges are checked once
 * all four have run. The views point into the caller's text, so nothing here may keep them.
 */
#include "serial/mode_text.h"

#include <charconv>
#include <vector>

namespace relay::serial {
namespace {

std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Gives one field more than there are commas, empty ones included, so "9600,,8,1" still counts
// four and fails at its parity.
std::vector<std::string_view> SplitFields(std::string_view text) {
  std::vector<std::string_view> fields;
  for (std::size_t comma; (comma = text.find(',')) != std::string_view::npos;) {
    fields.push_back(Trim(text.substr(0, comma)));
    text.remove_prefix(comma + 1);
  }
  fields.push_back(Trim(text));
  return fields;
}

std::optional<std::uint32_t> ParseNumber(std::string_view field) {
  std::uint32_t value = 0;
  const char* end = field.data() + field.size();
  const auto [stop, error] = std::from_chars(field.data(), end, value);
  // from_chars stops quietly at the first non-digit, so "8x" is caught only by `stop` falling
  // short of `end`; 4294967296 is caught by `error`, being one too large for 32 bits.
  if (field.empty() || error != std::errc{} || stop != end) return std::nullopt;
  return value;
}

std::optional<Parity> ParseParity(std::string_view field) {
  if (field.size() != 1) return std::nullopt;
  switch (field.front()) {
    case 'N':
    case 'n':
      return Parity::kNone;
    case 'O':
    case 'o':
      return Parity::kOdd;
    case 'E':
    case 'e':
      return Parity::kEven;
    case 'M':
    case 'm':
      return Parity::kMark;
    case 'S':
    case 's':
      return Parity::kSpace;
    default:
      return std::nullopt;
  }
}

std::optional<StopBits> ParseStopBits(std::string_view field) {
  if (field == "1") return StopBits::kOne;
  if (field == "1.5") return StopBits::kOneAndHalf;
  if (field == "2") return StopBits::kTwo;
  return std::nullopt;
}

}  // namespace

std::optional<LineMode> ParseModeText(std::string_view text) {
  const std::vector<std::string_view> fields = SplitFields(text);
  if (fields.size() != 4) return std::nullopt;
  const auto baud = ParseNumber(fields[0]);
  const auto parity = ParseParity(fields[1]);
  const auto data_bits = ParseNumber(fields[2]);
  const auto stop_bits = ParseStopBits(fields[3]);
  // Each optional is tested before its value is read, so the order within a pair matters.
  if (!baud || *baud == 0 || !parity || !data_bits || *data_bits < 5 || *data_bits > 8 ||
      !stop_bits)
    return std::nullopt;
  return LineMode{*baud, *parity, static_cast<int>(*data_bits), *stop_bits};
}

}  // namespace relay::serial
