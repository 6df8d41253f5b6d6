/*
 * Pairs commands with replies and checks whether each reply counts as an answer. For a single
 * relay the number must agree but the state need not, so "@R20" answers "#R21" while "@R11" does
 * not.
 */
#include "protocol/reply_answers.h"

#include <gtest/gtest.h>

namespace relay {
namespace {

struct AnswerCase {
  const char* command;
  const char* reply;
  bool answers;
};

const AnswerCase kCases[] = {
    {"#R21", "@R21", true},  {"#R21", "@R20", true},    {"#R20", "@R21", true},
    {"#R21", "@R11", false}, {"#R21", "@R31", false},   {"#R01", "@TX1", false},
    {"#R21", "@TSB", false}, {"#R00", "@TS@", false},   {"#R00", "@TX0", false},
    {"#TX1", "@TX1", true},  {"#TX1", "@TX0", true},    {"#TX0", "@TX0", true},
    {"#TX1", "@R01", false}, {"#TX0", "@TSA", false},   {"#TST", "@TSI", true},
    {"#TST", "@TS@", true},  {"#TST", "@TSO", true},    {"#TST", "@TX0", true},
    {"#TST", "@TX1", false}, {"#TST", "@R21", false},   {"#TST", "", false},
    {"#", "@R21", false},    {"AT\r\n", "@TX1", false},
};

// "@TX0" answers a status too: boards whose relays are all off may say so.
TEST(Answers, AReplyAnswersTheCommandItMirrors) {
  // The reply goes first here, although the row lists the command first; both are strings, so
  // swapping them would still compile.
  for (const AnswerCase& row : kCases)
    EXPECT_EQ(Answers(row.reply, row.command), row.answers) << row.command << " " << row.reply;
}

}  // namespace
}  // namespace relay
