/*
 * Formats one line of the traffic record: the UTC time, the direction, then the bytes in hex and
 * again as text. It appends to the caller's string, so many lines can gather in one buffer.
 */
#include "panel/traffic_line.h"

#include <cstdio>

namespace relay::panel {
namespace {

void AppendUtcTime(std::string& out, std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  // floor rounds towards the past, even before 1970, so the time of day below is never negative.
  const auto milliseconds_since_epoch = floor<milliseconds>(time);
  const auto day = floor<days>(milliseconds_since_epoch);
  const year_month_day date{day};
  const hh_mm_ss clock{milliseconds_since_epoch - day};
  // A time with a four-digit year takes 24 characters and the terminating null.
  char text[32];
  const int length = std::snprintf(
      text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
      static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
      static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
      static_cast<int>(clock.seconds().count()), static_cast<int>(clock.subseconds().count()));
  if (length > 0) out.append(text, static_cast<std::size_t>(length));
}

}  // namespace

void AppendTrafficLine(std::string& out, Direction direction,
                       std::chrono::system_clock::time_point first_byte,
                       std::span<const std::uint8_t> bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  AppendUtcTime(out, first_byte);
  out += direction == Direction::kSent ? " TX" : " RX";
  for (const std::uint8_t byte : bytes) {
    out += ' ';
    // The high half comes first: 0x4A gives '4', then 'A'.
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
  }
  out += "  ";
  for (const std::uint8_t byte : bytes)
    out += byte >= 0x20 && byte <= 0x7E ? static_cast<char>(byte) : '.';
  out += '\n';
}

}  // namespace relay::panel
