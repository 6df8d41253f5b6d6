/*
 * Turns received bytes into the UTF-8 text to show, both through a stream that remembers what it
 * needs between bytes and through a function asked about single bytes. The memory matters for line
 * ends, where a pair of bytes may make one break.
 */
#include "protocol/received_text.h"

#include <gtest/gtest.h>

#include <string>

namespace relay {
namespace {

// Each call has its own stream, so a line end in one case cannot affect the next.
std::string TextOf(std::string_view bytes) {
  ReceivedTextStream stream;
  std::string out;
  for (char c : bytes) out += stream.Next(static_cast<std::uint8_t>(c));
  return out;
}

struct Case {
  std::string bytes;
  std::string text;
};

TEST(ReceivedText, ShowsWindows1252AsUtf8) {
  // The row with a zero byte gives its length, since a plain literal would end at the zero.
  const Case cases[] = {
      {"@R01", "@R01"}, {"\xE9", "é"},      {"Rel\xE9", "Relé"}, {"\x80", "€"},
      {"\x9F", "Ÿ"},    {"\xA0", "\u00A0"}, {"\xFF", "ÿ"},       {std::string("a\0b", 3), "ab"},
      {"\t", "\t"},
  };
  for (const Case& c : cases) EXPECT_EQ(TextOf(c.bytes), c.text) << c.bytes;
}

TEST(ReceivedText, EachLineEndGivesExactlyOneBreak) {
  // Only CR followed by LF counts as a pair: "\r\n\n" is one pair and a lone LF, so two breaks.
  const Case cases[] = {
      {"a\r\nb", "a\nb"},   {"a\rb", "a\nb"},         {"a\nb", "a\nb"},       {"a\n\rb", "a\n\nb"},
      {"a\r\rb", "a\n\nb"}, {"a\r\n\r\nb", "a\n\nb"}, {"a\r\n\nb", "a\n\nb"},
  };
  for (const Case& c : cases) EXPECT_EQ(TextOf(c.bytes), c.text) << c.text;
}

TEST(ReceivedText, NoByteButZeroVanishes) {
  for (int b = 1; b < 256; ++b) {
    const std::string_view text = ReceivedByteText(static_cast<std::uint8_t>(b), 0);
    EXPECT_FALSE(text.empty()) << "byte " << b;
  }
  EXPECT_TRUE(ReceivedByteText(0, 0).empty());
}

TEST(ReceivedText, ControlsAndUndefinedBytesShowAsPlaceholders) {
  // Controls show as U+2400 plus their value, so 0x1B gives U+241B; delete has its own sign,
  // U+2421.
  EXPECT_EQ(ReceivedByteText(0x01, 0), "\u2401");
  EXPECT_EQ(ReceivedByteText(0x1B, 0), "\u241B");
  EXPECT_EQ(ReceivedByteText(0x7F, 0), "\u2421");
  for (std::uint8_t undefined : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
    EXPECT_EQ(ReceivedByteText(undefined, 0), "\uFFFD") << int(undefined);
}

}  // namespace
}  // namespace relay
