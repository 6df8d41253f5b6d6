#pragma once

// What a test reads of relay-board-check's text report, as a script does.

#include <map>
#include <string>

namespace relay::testing {

// The check's name and word on each line of a text report: "status" to
// "PASS", "FAIL" or "WARN".
std::map<std::string, std::string> Verdicts(const std::string& report);

}  // namespace relay::testing
