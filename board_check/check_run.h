#pragma once

// The whole check of a board: the checks in turn, and the relays put back as
// they were found, however the run ends.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "board_check/board_session.h"
#include "board_check/check_result.h"
#include "board_check/findings.h"
#include "board_check/put_back.h"

namespace relay::board_check {

struct CheckEntry {
  int number;
  std::string_view name;
  CheckResult (*run)(BoardSession&, Findings&);
};

// Every check, by number; the speeds' check (12) only runs when asked for.
std::span<const CheckEntry> AllChecks();

struct RunOptions {
  std::string baud = "115200";
  bool keep_going = false;  // run every check, past a failure
  bool all_bauds = false;
};

enum class RunEnd {
  kFinished,
  kStoppedAtFailure,  // a check failed, and the rest were left out
  kNoStatus,          // the board gave no status: nothing else could be checked
  kInterrupted,       // a stop was asked for
  kLineLost,          // the port could not be opened again
};

struct RunOutcome {
  std::vector<CheckResult> results;  // by number
  std::vector<std::string> not_run;  // the names of the checks left out, by number
  RunEnd end = RunEnd::kFinished;
  bool state_read = false;              // the board's status was read: there is a state to put back
  std::optional<Restoration> put_back;  // none when there was none, or no port to do it through
  Clock::duration took{};

  int Count(Verdict verdict) const;
};

// Runs the checks in their order of need: those that talk to the board, the
// speeds, then those that look back over every turn (extra bytes, reply
// times). Unless `keep_going`, stops at the first failure.
RunOutcome RunChecks(BoardSession& session, const RunOptions& options);

}  // namespace relay::board_check
