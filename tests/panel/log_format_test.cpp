/*
 * Checks how console runs become the text of a saved log. A run's colour is first turned into a
 * direction, sent, received or neither; then the runs are joined as they stand or written out line
 * by line with a direction mark. The table feeds the same runs to both formats, so the expected
 * texts can be compared side by side.
 */
#include "panel/log_format.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "protocol/console_sink.h"

namespace relay::panel {
namespace {

constexpr std::optional<Direction> kSent = Direction::kSent;
constexpr std::optional<Direction> kReceived = Direction::kReceived;
// Empty: text in neither of the console's two traffic colours.
constexpr std::optional<Direction> kOther;

TEST(LogFormat, DirectionComesFromTheConsolesColours) {
  EXPECT_EQ(DirectionOfColour(ConsoleSent.rgb), kSent);
  EXPECT_EQ(DirectionOfColour(ConsoleReceived.rgb), kReceived);
  EXPECT_EQ(DirectionOfColour(0x000000), kOther);
  // A colour matching neither is not rounded to a near one.
  EXPECT_EQ(DirectionOfColour(0x800081), kOther);
}

// plain is the runs joined with nothing added between them; marked puts a mark on each line and
// ends it with a line break.
struct FormatCase {
  const char* name;
  std::vector<LogRun> runs;
  std::string plain;
  std::string marked;
};

TEST(LogFormat, PlainAndDirectionMarked) {
  // A run is split at its line breaks and an empty piece still gets a line: "@TS0\n" gives "RX
  // @TS0" and then "RX", with no space after the bare mark.
  const std::vector<FormatCase> cases = {
      {"an empty console", {}, "", ""},
      {"a command and its reply",
       {{"#TST", kSent}, {"@TS0", kReceived}},
       "#TST@TS0",
       "TX #TST\nRX @TS0\n"},
      {"line breaks inside a run keep its mark",
       {{"OK\nREADY", kReceived}, {"#R01", kSent}},
       "OK\nREADY#R01",
       "RX OK\nRX READY\nTX #R01\n"},
      {"a run that ends in a line break ends with its mark alone",
       {{"@TS0\n", kReceived}, {"#R01", kSent}},
       "@TS0\n#R01",
       "RX @TS0\nRX\nTX #R01\n"},
      {"a run that begins with a line break",
       {{"#TST", kSent}, {"\n@TS0", kReceived}},
       "#TST\n@TS0",
       "TX #TST\nRX\nRX @TS0\n"},
      {"control pictures and other non-ASCII text stay as they are",
       {{"@R0\xE2\x90\x81\xE2\x90\xA1\xE2\x82\xAC\xEF\xBF\xBD\xC3\xA9\xC3\xBF", kReceived}},
       "@R0\xE2\x90\x81\xE2\x90\xA1\xE2\x82\xAC\xEF\xBF\xBD\xC3\xA9\xC3\xBF",
       "RX @R0\xE2\x90\x81\xE2\x90\xA1\xE2\x82\xAC\xEF\xBF\xBD\xC3\xA9\xC3\xBF\n"},
      {"text typed before any echo is neither sent nor received",
       {{"nota", kOther}, {"#TST", kSent}},
       "nota#TST",
       "-- nota\nTX #TST\n"},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(PlainLog(c.runs), c.plain) << c.name;
    EXPECT_EQ(DirectionMarkedLog(c.runs), c.marked) << c.name;
  }
}

}  // namespace
}  // namespace relay::panel
