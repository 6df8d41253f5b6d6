/*
 * Turns a text report into a map from check name to verdict word, passing over other lines.
 */
#include "tests/board_check/report_verdicts.h"

#include <regex>
#include <sstream>

namespace relay::testing {

std::map<std::string, std::string> Verdicts(const std::string& report) {
  std::map<std::string, std::string> verdicts;
  const std::regex line("^(PASS|FAIL|WARN) ([a-z-]+): ");
  std::istringstream lines(report);
  for (std::string text; std::getline(lines, text);) {
    std::smatch match;
    // "FAIL burst: not sent" stores burst as FAIL; a repeated name keeps its last verdict.
    if (std::regex_search(text, match, line)) verdicts[match[2]] = match[1];
  }
  return verdicts;
}

}  // namespace relay::testing
