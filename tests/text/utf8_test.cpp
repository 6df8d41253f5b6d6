#include "text/utf8.h"

#include <gtest/gtest.h>

namespace relay::text {
namespace {

struct Case {
  std::string_view text;
  std::size_t first_length;  // of the sequence it starts with
  bool valid;                // all of it
};

const Case kCases[] = {
    {"", 0, true},
    {"a", 1, true},
    {std::string_view("\0", 1), 1, true},
    {"\xC3\xA9", 2, true},
    {"\xE2\x82\xAC", 3, true},
    {"\xF0\x9F\x94\x8C", 4, true},
    {"\xF4\x8F\xBF\xBF", 4, true},  // U+10FFFF, the last there is
    {"Rel\xC3\xA9 0", 1, true},
    {"\x80", 0, false},              // a continuation byte alone
    {"\xC3", 0, false},              // cut short
    {"\xC3(", 0, false},             // not continued
    {"\xC0\xAF", 0, false},          // overlong
    {"\xE0\x80\xAF", 0, false},      // overlong
    {"\xED\xA0\x80", 0, false},      // a surrogate
    {"\xF4\x90\x80\x80", 0, false},  // past U+10FFFF
    {"\xFF", 0, false},
    {"ok\xFF", 1, false},  // bad at the end only
};

TEST(Utf8, SequenceLengthsAndValidity) {
  for (const Case& row : kCases) {
    const std::string shown = ::testing::PrintToString(std::string(row.text));
    EXPECT_EQ(Utf8SequenceLength(row.text), row.first_length) << shown;
    EXPECT_EQ(IsValidUtf8(row.text), row.valid) << shown;
  }
}

struct TailCase {
  std::string_view text;
  std::size_t unfinished;  // bytes at its end that wait for the rest of a character
};

const TailCase kTailCases[] = {
    {"", 0},
    {"a", 0},
    {"\xC3", 1},
    {"rel\xC3", 1},
    {"rel\xC3\xA9", 0},
    {"\xE2", 1},
    {"\xE2\x82", 2},
    {"\xE2\x82\xAC", 0},
    {"\xF0\x9F\x94", 3},      // three of four: the longest wait
    {"\xF0\x9F\x94\x8C", 0},  // one byte more: finished
    {"\x80", 0},              // a continuation byte alone starts nothing
    {"\xC3\xA9\x80", 0},      // one continuation too many: not waiting, invalid
    {"\xFF", 0},
    {"\xC0", 0},  // starts only overlong forms
};

TEST(Utf8, UnfinishedTailsWaitAndFinishedOnesDoNot) {
  for (const TailCase& row : kTailCases)
    EXPECT_EQ(UnfinishedUtf8Tail(row.text), row.unfinished)
        << ::testing::PrintToString(std::string(row.text));
}

}  // namespace
}  // namespace relay::text
