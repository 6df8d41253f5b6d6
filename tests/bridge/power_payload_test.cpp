/*
 * Checks ParsePowerPayload, which returns either a PowerRequest or a string with the reason for
 * refusing. One test runs a table of payloads through it, the other pins the wording of the
 * reasons.
 */
#include "bridge/power_payload.h"

#include <gtest/gtest.h>

#include <optional>

namespace relay::bridge {
namespace {

struct PayloadCase {
  std::string_view payload;
  std::optional<PowerRequest> request;  // nothing: refused
};

// Matching is exact apart from case: a leading blank, a trailing newline or an extra letter is
// refused. The payload with a zero byte gives its length, because a plain literal would end at
// that byte and become "O".
const PayloadCase kPayloads[] = {
    {"ON", PowerRequest::kOn},
    {"on", PowerRequest::kOn},
    {"On", PowerRequest::kOn},
    {"1", PowerRequest::kOn},
    {"OFF", PowerRequest::kOff},
    {"oFf", PowerRequest::kOff},
    {"0", PowerRequest::kOff},
    {"TOGGLE", PowerRequest::kToggle},
    {"toggle", PowerRequest::kToggle},
    {"2", PowerRequest::kToggle},
    {"", PowerRequest::kQuery},
    {"3", {}},
    {" ON", {}},
    {"ON\n", {}},
    {"ONN", {}},
    {"true", {}},
    {std::string_view("O\0N", 3), {}},
    {"\xC3\xB3N", {}},          // UTF-8, but no word
    {"\xFF\xFE", {}},           // no UTF-8 at all
    {"TOGGLETOGGLETOGG", {}},   // 16 bytes: looked at, no word
    {"TOGGLETOGGLETOGGL", {}},  // 17: too long to look at
};

TEST(PowerPayload, WordsInAnyCaseDigitsAndTheEmptyQuery) {
  for (const PayloadCase& row : kPayloads) {
    const auto parsed = ParsePowerPayload(row.payload);
    const std::string shown = ::testing::PrintToString(std::string(row.payload));
    // An empty payload is a valid query, so "nothing expected" is a missing request, not a kQuery.
    if (row.request) {
      ASSERT_TRUE(std::holds_alternative<PowerRequest>(parsed)) << shown;
      EXPECT_EQ(std::get<PowerRequest>(parsed), *row.request) << shown;
    } else {
      EXPECT_TRUE(std::holds_alternative<std::string>(parsed)) << shown;
    }
  }
}

TEST(PowerPayload, WhyEachRefusalIsRefused) {
  EXPECT_EQ(std::get<std::string>(ParsePowerPayload("\xFF")), "the payload is not UTF-8");
  EXPECT_EQ(std::get<std::string>(ParsePowerPayload(std::string(1 << 20, 'x'))),
            "a payload of 1048576 bytes is no power command");
  // With kLongestPayload at 16, one byte more is refused for its length, while exactly 16 bytes
  // fall through to the unknown word message.
  EXPECT_EQ(std::get<std::string>(ParsePowerPayload(std::string(kLongestPayload + 1, 'x'))),
            "a payload of 17 bytes is no power command");
  EXPECT_EQ(std::get<std::string>(ParsePowerPayload(std::string(kLongestPayload, 'x'))),
            "unknown payload (ON, OFF, TOGGLE, 1, 0, 2 or empty)");
}

}  // namespace
}  // namespace relay::bridge
