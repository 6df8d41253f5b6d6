/*
 * Builds the JUnit XML by joining strings: each result becomes a testcase, each check left out a
 * skipped one, and the note on the relays closes the suite. Names, messages and the port have to
 * pass through Xml on their way in, while counts and times go in as they are. Only a failing
 * verdict makes a failure element, so a warning counts as a passed test and shows only in its
 * output line.
 */
#include "board_check/fill_in.h"
#include "board_check/report.h"
#include "board_check/translation.h"

namespace relay::board_check {
namespace {

constexpr std::string_view kSuite = "relay-board-check";

// Text as XML takes it in an attribute or an element. Control bytes other
// than tab and line ends are not allowed in XML at all.
std::string Xml(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        // Where char is signed, the bytes of a UTF-8 letter are negative and would all count as
        // below 0x20. The cast keeps them: 0xC3 compares as 195, not -61, and so does not turn
        // into '?'.
        out +=
            static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r' ? '?' : c;
    }
  }
  return out;
}

std::string TestCase(const CheckResult& result) {
  std::string text = "    <testcase classname=\"" + std::string(kSuite) + "\" name=\"" +
                     Xml(result.name) + "\" time=\"" + SecondsText(result.took) + "\">\n";
  if (result.verdict == Verdict::kFail)
    text += "      <failure message=\"" + Xml(result.meaning) + "\">" + Xml(CheckLine(result)) +
            "</failure>\n";
  text += "      <system-out>" + Xml(CheckLine(result)) + "</system-out>\n";
  return text + "    </testcase>\n";
}

// The time is a fixed zero, since a check left out has no CheckResult to take one from.
std::string Skipped(const std::string& name, const std::string& why) {
  return "    <testcase classname=\"" + std::string(kSuite) + "\" name=\"" + Xml(name) +
         "\" time=\"0.000\">\n      <skipped message=\"" + Xml(why) + "\"/>\n    </testcase>\n";
}

}  // namespace

std::string ReportJunit(const ReportHeading& heading, const RunOutcome& outcome) {
  // Checks left out count as tests too: five results and three left out give tests="8"
  // skipped="3". Both the outer and the inner element carry these counts, as there is one suite.
  const std::size_t tests = outcome.results.size() + outcome.not_run.size();
  const std::string counts = "tests=\"" + std::to_string(tests) + "\" failures=\"" +
                             std::to_string(outcome.Count(Verdict::kFail)) +
                             "\" errors=\"0\" skipped=\"" + std::to_string(outcome.not_run.size()) +
                             "\" time=\"" + SecondsText(outcome.took) + "\"";
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  text += "<testsuites name=\"" + std::string(kSuite) + "\" " + counts + ">\n";
  text += "  <testsuite name=\"" +
          Xml(FillIn("{0} {1} {2}", {kSuite, heading.port, heading.baud})) + "\" " + counts + ">\n";
  for (const CheckResult& result : outcome.results) text += TestCase(result);
  const std::string why = EndReason(outcome, heading.stop_signal);
  for (const std::string& name : outcome.not_run) text += Skipped(name, why);
  text += "    <system-out>" + Xml(PutBackWords(outcome)) + "</system-out>\n";
  return text + "  </testsuite>\n</testsuites>\n";
}

}  // namespace relay::board_check
