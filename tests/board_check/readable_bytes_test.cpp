/*
 * Checks, case by case, how received bytes are put into words: quoted text where printable, hex
 * codes elsewhere.
 */
#include "board_check/readable_bytes.h"

#include <gtest/gtest.h>

namespace relay::board_check {
namespace {

TEST(ReadableBytes, QuotesPrintableRunsAndShowsTheRestAsHex) {
  const struct {
    // A std::string can hold a NUL inside; the case with one passes its length, since a bare
    // literal would end there.
    std::string bytes;
    std::string shown;
  } kCases[] = {
      {"", ""},
      {"@R01", "\"@R01\""},
      {"@R01\r\n", "\"@R01\" 0x0D 0x0A"},
      {"\r\n@R01", "0x0D 0x0A \"@R01\""},
      {"AT\r\n#R00", "\"AT\" 0x0D 0x0A \"#R00\""},
      {std::string("@TS\0", 4), "\"@TS\" 0x00"},
      {"@TS\xC1", "\"@TS\" 0xC1"},
      {"\x7F~ ", "0x7F \"~ \""},  // DEL is a control byte; '~' and ' ' are not
      {"say \"hi\"", "\"say \" 0x22 \"hi\" 0x22"},
      {"\x1B\x80", "0x1B 0x80"},
  };
  for (const auto& c : kCases) EXPECT_EQ(ReadableBytes(c.bytes), c.shown) << c.shown;
}

}  // namespace
}  // namespace relay::board_check
