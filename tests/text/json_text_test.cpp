/*
 * Runs JsonString over a table of texts and compares each result, outer quotes included, with the
 * exact JSON expected.
 */
#include "text/json_text.h"

#include <gtest/gtest.h>

namespace relay::text {
namespace {

struct Case {
  // A view made from a plain literal ends at the first NUL, so the row that holds one gives its
  // length, 3, itself.
  std::string_view text;
  std::string_view json;
};

const Case kCases[] = {
    {"", R"("")"},
    {"/tmp/test-devices/ttyUSB0", R"("/tmp/test-devices/ttyUSB0")"},
    {"say \"hi\" \\ bye", R"("say \"hi\" \\ bye")"},
    {"tab\tnew\nline\r", R"("tab\tnew\nline\r")"},
    {std::string_view("\x01\x1f\0", 3), R"("\u0001\u001f\u0000")"},
    {"\x7f", "\"\x7f\""},
    // Valid UTF-8 passes as it is.
    {"Rel\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x94\x8C", "\"Rel\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x94\x8C\""},
    // Anything else becomes U+FFFD, byte by byte.
    {"a\xFF"
     "b",
     "\"a\xEF\xBF\xBD"
     "b\""},
    {"\xC3", "\"\xEF\xBF\xBD\""},                                                  // cut short
    {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},                                  // overlong
    {"\xE0\x80\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},                  // overlong
    {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},                  // a surrogate
    {"\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // past U+10FFFF
};

TEST(JsonString, EscapesWhatJsonNeedsAndReplacesWhatIsNotUtf8) {
  // A failing row is printed with its odd bytes escaped, since some rows hold control characters
  // or broken sequences that would not show.
  for (const Case& row : kCases)
    EXPECT_EQ(JsonString(row.text), row.json) << ::testing::PrintToString(std::string(row.text));
}

}  // namespace
}  // namespace relay::text
