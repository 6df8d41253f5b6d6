#pragma once

// The check's report in its three forms: lines for people, one JSON document
// for scripts, JUnit XML for graders and CI. All three say the same; the
// verdict words and the checks' names are English in every language.

#include <string>

#include "board_check/check_run.h"

namespace relay::board_check {

struct ReportHeading {
  std::string port;
  std::string baud;
  int stop_signal = 0;  // the signal that interrupted the run, if one did
};

// One line per check, "PASS status: sent ...; got ...; ...", then
// "N passed, N failed, N warnings", what was left out and why, and what
// became of the relays.
std::string ReportText(const ReportHeading& heading, const RunOutcome& outcome);
std::string ReportJson(const ReportHeading& heading, const RunOutcome& outcome);
std::string ReportJunit(const ReportHeading& heading, const RunOutcome& outcome);

// The line of one check, as the text report and the JUnit report show it.
std::string CheckLine(const CheckResult& result);
// Why checks were left out, such as "interrupted by signal 2"; empty when
// the run went to its end.
std::string EndReason(const RunOutcome& outcome, int stop_signal);
// "Not run: noise, burst (REASON)"; empty when every check ran.
std::string EndWords(const RunOutcome& outcome, int stop_signal);
std::string PutBackWords(const RunOutcome& outcome);
// "1.234": seconds with a point, whatever the locale.
std::string SecondsText(Clock::duration duration);

}  // namespace relay::board_check
