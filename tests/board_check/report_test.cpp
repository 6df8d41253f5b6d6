/*
 * Checks the three forms of a run's report, plain text, JSON and JUnit XML, mostly against one
 * hand-made outcome. That outcome stops early and holds a warning, a failure and a pass, and each
 * test either reads it as it is or changes its own copy. The text report is compared whole once;
 * the other checks look for fragments, which also fix spacing and line breaks.
 */
#include "board_check/report.h"

#include <gtest/gtest.h>

namespace relay::board_check {
namespace {

using std::chrono::milliseconds;

// The defaults serve checks whose words don't matter; the reply and the 12 ms are the same for
// all.
CheckResult Result(int number, std::string name, Verdict verdict, std::string sent = "\"#TST\"",
                   std::string meaning = "fine") {
  CheckResult result;
  result.number = number;
  result.name = std::move(name);
  result.verdict = verdict;
  result.sent = std::move(sent);
  result.received = "\"@TSA\" 0x0D 0x0A";
  result.meaning = std::move(meaning);
  result.took = milliseconds(12);
  return result;
}

RunOutcome Stopped() {
  RunOutcome outcome;
  // The meanings carry quotes, angle brackets and an ampersand, so that JSON and XML each have
  // something to escape.
  outcome.results = {Result(1, "status", Verdict::kWarn, "\"#TST\"", "all off as \"@TS@\""),
                     Result(2, "relay-commands", Verdict::kFail, "\"#R31\"", "no <reply> & more"),
                     Result(3, "all-relays", Verdict::kPass)};
  outcome.not_run = {"repeat", "noise"};
  outcome.end = RunEnd::kStoppedAtFailure;
  outcome.state_read = true;
  // The outer two bits are set: relays 0 and 3 on, 1 and 2 off, and the board confirmed it.
  outcome.put_back = Restoration{0b1001, true};
  outcome.took = milliseconds(1500);
  return outcome;
}

// The last field is the signal that ended the run, 0 for none; a later test passes 15.
const ReportHeading kHeading{"/tmp/relay-test/board0", "9600", 0};

TEST(ReportText, OneLinePerCheckThenTheCountsWhatWasLeftOutAndTheRelays) {
  EXPECT_EQ(ReportText(kHeading, Stopped()),
            "relay-board-check: /tmp/relay-test/board0 at 9600 baud\n"
            "WARN status: sent \"#TST\"; got \"@TSA\" 0x0D 0x0A; all off as \"@TS@\"\n"
            "FAIL relay-commands: sent \"#R31\"; got \"@TSA\" 0x0D 0x0A; no <reply> & more\n"
            "PASS all-relays: sent \"#TST\"; got \"@TSA\" 0x0D 0x0A; fine\n"
            "1 passed, 1 failed, 1 warnings\n"
            "Not run: repeat, noise (stopped at the first failure; --keep-going runs every "
            "check)\n"
            "Relays put back as they were found: 0 on, 1 off, 2 off, 3 on.\n");
}

// One outcome is changed step by step, each case building on the last. The unconfirmed case must
// come first, as it writes into put_back, which the next step empties.
TEST(ReportText, SaysWhatBecameOfTheRelaysHoweverTheRunEnded) {
  RunOutcome outcome = Stopped();
  outcome.put_back->confirmed = false;
  EXPECT_NE(ReportText(kHeading, outcome)
                .find("Relays switched back to 0 on, 1 off, 2 off, 3 on, "
                      "as they were found, but the board's status does "
                      "not confirm it."),
            std::string::npos);
  outcome.put_back.reset();
  EXPECT_NE(ReportText(kHeading, outcome).find("could not be put back"), std::string::npos);
  // With put_back already empty, this flag alone changes the wording from a failed restore to
  // relays that were never switched.
  outcome.state_read = false;
  EXPECT_NE(ReportText(kHeading, outcome).find("never read, so no relay was switched"),
            std::string::npos);
  outcome.end = RunEnd::kInterrupted;
  EXPECT_NE(ReportText({"/tmp/relay-test/board0", "9600", 15}, outcome)
                .find("Not run: repeat, noise (interrupted by signal 15)"),
            std::string::npos);
}

// The result still holds a received reply, yet an empty sent text leaves out both the sent and the
// got parts.
TEST(ReportText, ACheckThatSentNothingSaysOnlyWhy) {
  EXPECT_EQ(CheckLine(Result(10, "burst", Verdict::kFail, "", "not sent")), "FAIL burst: not sent");
}

TEST(ReportJson, CarriesEveryCheckWithItsWordsEscaped) {
  const std::string json = ReportJson(kHeading, Stopped());
  // Durations are written in seconds with three decimals: 12 ms as 0.012 and 1500 ms as 1.500.
  for (const char* part :
       {"\"port\": \"/tmp/relay-test/board0\"", "\"baud\": \"9600\"",
        "{\"number\": 1, \"name\": \"status\", \"result\": \"WARN\", \"sent\": \"\\\"#TST\\\"\", "
        "\"received\": \"\\\"@TSA\\\" 0x0D 0x0A\", \"meaning\": \"all off as \\\"@TS@\\\"\", "
        "\"seconds\": 0.012}",
        "\"not_run\": [\n    \"repeat\",\n    \"noise\"\n  ]", "\"end\": \"stopped-at-failure\"",
        "\"passed\": 1,", "\"failed\": 1,", "\"warnings\": 1,",
        "\"put_back\": {\"relays\": [true, false, false, true], \"confirmed\": true}",
        "\"seconds\": 1.500\n}"})
    EXPECT_NE(json.find(part), std::string::npos) << part << "\nin\n" << json;
}

// The key stays in the output with a null value, so a reader can rely on finding it.
TEST(ReportJson, HasNullForRelaysNeverPutBack) {
  RunOutcome outcome = Stopped();
  outcome.put_back.reset();
  EXPECT_NE(ReportJson(kHeading, outcome).find("\"put_back\": null"), std::string::npos);
}

// The suite counts five tests: three that ran and the two not run, which appear as skipped with
// the reason for stopping. The failure's message attribute holds the meaning alone, while its body
// repeats the whole text line.
TEST(ReportJunit, OneTestCasePerCheckFailuresWithTheirMessage) {
  const std::string xml = ReportJunit(kHeading, Stopped());
  for (const char* part :
       {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n",
        "<testsuites name=\"relay-board-check\" tests=\"5\" failures=\"1\" errors=\"0\" "
        "skipped=\"2\" time=\"1.500\">",
        "<testcase classname=\"relay-board-check\" name=\"relay-commands\" time=\"0.012\">\n"
        "      <failure message=\"no &lt;reply&gt; &amp; more\">FAIL relay-commands: sent "
        "&quot;#R31&quot;;",
        "<system-out>WARN status: sent &quot;#TST&quot;",
        "name=\"noise\" time=\"0.000\">\n      <skipped message=\"stopped at the first failure; "
        "--keep-going runs every check\"/>",
        "</testsuite>\n</testsuites>\n"})
    EXPECT_NE(xml.find(part), std::string::npos) << part << "\nin\n" << xml;
  // A warning is no failure: one failure element, for the one FAIL.
  EXPECT_EQ(xml.find("<failure", xml.find("<failure") + 1), std::string::npos);
}

}  // namespace
}  // namespace relay::board_check
