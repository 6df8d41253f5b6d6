/*
 * Checks ParseModeText with two tables: texts that must give an exact LineMode, and texts that
 * must give no value at all.
 */
#include "serial/mode_text.h"

#include <gtest/gtest.h>

namespace relay::serial {
namespace {

// Parity letters count in either case and spaces around a field are ignored. The baud may be any
// number from 1 to 4294967295, the largest that fits 32 bits, not just the usual rates.
TEST(ModeText, ReadsBaudParityDataAndStopBits) {
  const struct {
    const char* text;
    LineMode mode;
  } rows[] = {
      {"115200,N,8,1", {115200, Parity::kNone, 8, StopBits::kOne}},
      {"9600,n,8,1", {9600, Parity::kNone, 8, StopBits::kOne}},
      {"250000,N,8,1", {250000, Parity::kNone, 8, StopBits::kOne}},
      {"1,N,8,1", {1, Parity::kNone, 8, StopBits::kOne}},
      {"4294967295,N,8,1", {4294967295u, Parity::kNone, 8, StopBits::kOne}},
      {"19200,E,7,2", {19200, Parity::kEven, 7, StopBits::kTwo}},
      {"300,O,5,1.5", {300, Parity::kOdd, 5, StopBits::kOneAndHalf}},
      {"1200,M,6,1", {1200, Parity::kMark, 6, StopBits::kOne}},
      {"1200,s,8,1", {1200, Parity::kSpace, 8, StopBits::kOne}},
      {" 57600 , N , 8 , 1 ", {57600, Parity::kNone, 8, StopBits::kOne}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    const auto mode = ParseModeText(row.text);
    // Stops the test before an empty result is dereferenced below.
    ASSERT_TRUE(mode.has_value());
    EXPECT_EQ(*mode, row.mode);
  }
}

// What an operator may type into the baud list, followed by ",N,8,1".
TEST(ModeText, RefusesWhatIsNotAModeText) {
  // 4294967296 is one past the largest baud and must be refused, not wrapped to 0. Spaces are
  // refused inside a number, as in "96 00".
  const char* rows[] = {
      ",N,8,1",
      "abc,N,8,1",
      "0,N,8,1",
      "-9600,N,8,1",
      "+9600,N,8,1",
      "96 00,N,8,1",
      "9600x,N,8,1",
      "4294967296,N,8,1",
      "99999999999999999999,N,8,1",
      "9600.5,N,8,1",
      "9600,N,8",
      "9600",
      "9600,N,8,1,",
      "9600,X,8,1",
      "9600,NN,8,1",
      "9600,N,9,1",
      "9600,N,4,1",
      "9600,N,8,3",
      "9600,N,8,0",
      "",
  };
  for (const char* text : rows) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ParseModeText(text).has_value());
  }
}

}  // namespace
}  // namespace relay::serial
