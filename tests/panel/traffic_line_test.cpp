/*
 * Formats one burst of bytes at a time as a line of text and compares it with the exact text
 * expected: UTC time to the millisecond, RX or TX, the bytes in hex, two spaces, their printable
 * form and a newline. The rows share one loop but each starts with its own output string.
 */
#include "panel/traffic_line.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace relay::panel {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

struct LineCase {
  const char* name;
  Direction direction;
  system_clock::time_point time;
  std::vector<std::uint8_t> bytes;
  const char* line;
};

TEST(TrafficLine, TimeDirectionHexAndPrintableForm) {
  // In the last row 999'900 us is 999.9 ms: rounding would carry the time into the year 2000,
  // while cutting leaves .999.
  const std::vector<LineCase> cases = {
      {"a reply",
       Direction::kReceived,
       sys_days{2026y / 12 / 15} + 10h + 123ms,
       {'@', 'R', '0', '1'},
       "2026-12-15T10:00:00.123Z RX 40 52 30 31  @R01\n"},
      {"a command at the epoch",
       Direction::kSent,
       system_clock::time_point{},
       {'#', 'T', 'S', 'T'},
       "1970-01-01T00:00:00.000Z TX 23 54 53 54  #TST\n"},
      {"control, delete and high bytes as dots, space and tilde as themselves",
       Direction::kReceived,
       sys_days{2024y / 2 / 29} + 23h + 59min + 58s + 7ms,
       {0x00, 0x0D, 0x0A, 0x1F, 0x20, 0x7E, 0x7F, 0x80, 0xE9, 0xFF},
       "2024-02-29T23:59:58.007Z RX 00 0D 0A 1F 20 7E 7F 80 E9 FF  .... ~....\n"},
      {"milliseconds cut, not rounded",
       Direction::kSent,
       sys_days{1999y / 12 / 31} + 23h + 59min + 59s + 999'900us,
       {'#'},
       "1999-12-31T23:59:59.999Z TX 23  #\n"},
  };
  for (const LineCase& c : cases) {
    // Text already in the string must survive, because the function appends to it.
    std::string out = "before\n";
    AppendTrafficLine(out, c.direction, c.time, c.bytes);
    EXPECT_EQ(out, std::string("before\n") + c.line) << c.name;
  }
}

}  // namespace
}  // namespace relay::panel
