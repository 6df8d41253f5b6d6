/*
 * Runs the checks one after another and gathers what they found into a RunOutcome. One table lists
 * the checks by number and a separate list gives the order they run in; Runner follows that order
 * and hands each check the same session and Findings, so one check can leave facts for the next.
 * The first reason to stop is kept in `outcome_.end`, and the checks after it are only named as
 * not run. Then the relays are put back and both lists are sorted by number.
 */
#include "board_check/check_run.h"

#include <algorithm>
#include <array>

#include "board_check/checks.h"
#include "board_check/fill_in.h"
#include "board_check/translation.h"
#include "os/error.h"

namespace relay::board_check {
namespace {

constexpr int kBaudsCheck = 12;

// Check n must stand at index n - 1, because Numbered looks it up by position.
constexpr std::array<CheckEntry, 12> kChecks{{
    {1, "status", CheckStatus},
    {2, "relay-commands", CheckRelayCommands},
    {3, "all-relays", CheckAllRelays},
    {4, "repeat", CheckRepeat},
    {5, "only-frames", CheckOnlyFrames},
    {6, "reply-time", CheckReplyTime},
    {7, "back-to-back", CheckBackToBack},
    {8, "split", CheckSplit},
    {9, "noise", CheckNoise},
    {10, "burst", CheckBurst},
    {11, "reopen", CheckReopen},
    {kBaudsCheck, "bauds", CheckBauds},
}};

// Those that talk to the board first; the two that look back over all its
// turns last, when there are the most of them.
constexpr std::array<int, 12> kRunOrder{1, 2, 3, 4, 7, 8, 9, 10, 11, kBaudsCheck, 5, 6};

const CheckEntry& Numbered(int number) { return kChecks[static_cast<std::size_t>(number - 1)]; }

CheckResult PortLost(const LineLost& lost) {
  CheckResult result;
  result.verdict = Verdict::kFail;
  result.meaning = FillIn(Tr("the port did not open again ({0}); the check ends here"),
                          {os::Describe(lost.Why())});
  return result;
}

// Serves one run: findings and outcome build up in it and are not reset. It holds the session and
// options by reference, so both must outlive it.
class Runner {
 public:
  Runner(BoardSession& session, const RunOptions& options) : session_(session), options_(options) {
    findings_.baud = options.baud;
  }

  RunOutcome Run() {
    const Clock::time_point started = Clock::now();
    for (const int number : kRunOrder) {
      // Skipped before the lists are touched, so speeds that were not asked for do not appear as
      // not run.
      if (number == kBaudsCheck && !options_.all_bauds) continue;
      if (outcome_.end == RunEnd::kFinished) {
        RunOne(Numbered(number));
      } else {
        outcome_.not_run.emplace_back(Numbered(number).name);
      }
    }
    // Reached however the loop went, and before the time is taken, so `took` includes it.
    PutBackIfFound();
    outcome_.took = Clock::now() - started;
    SortByNumber();
    return outcome_;
  }

 private:
  void RunOne(const CheckEntry& entry) {
    const Clock::time_point started = Clock::now();
    CheckResult result;
    try {
      result = entry.run(session_, findings_);
    } catch (const Interrupted&) {
      // An interrupted check gets no result; it is named with those not run.
      outcome_.end = RunEnd::kInterrupted;
      outcome_.not_run.emplace_back(entry.name);
      return;
    } catch (const LineLost& lost) {
      // Unlike an interrupt, a lost port gives this check a failing result, which is stored below.
      result = PortLost(lost);
      outcome_.end = RunEnd::kLineLost;
    }
    result.number = entry.number;
    result.name = entry.name;
    result.took = Clock::now() - started;
    outcome_.results.push_back(result);
    if (outcome_.end != RunEnd::kFinished) return;
    // Looked at after each completed check, so the run ends at the first one if no state was
    // found, even with `keep_going`.
    if (!findings_.found) {
      outcome_.end = RunEnd::kNoStatus;
    } else if (result.verdict == Verdict::kFail && !options_.keep_going) {
      outcome_.end = RunEnd::kStoppedAtFailure;
    }
  }

  void PutBackIfFound() {
    if (!findings_.found) return;
    // Set before the attempt, so `state_read` with an empty `put_back` tells that the port was
    // lost.
    outcome_.state_read = true;
    try {
      outcome_.put_back = PutBack(session_, findings_);
    } catch (const LineLost&) {
      // No port to put anything back through; the report says so.
    }
  }

  // Needed because checks 5 and 6 run last, so their results come in after those of 7 to 12.
  void SortByNumber() {
    std::sort(outcome_.results.begin(), outcome_.results.end(),
              [](const CheckResult& a, const CheckResult& b) { return a.number < b.number; });
    const auto number_of = [](const std::string& name) {
      // Always finds an entry, as the names in `not_run` are taken from this same table.
      return std::find_if(kChecks.begin(), kChecks.end(),
                          [&](const CheckEntry& entry) { return entry.name == name; })
          ->number;
    };
    std::sort(
        outcome_.not_run.begin(), outcome_.not_run.end(),
        [&](const std::string& a, const std::string& b) { return number_of(a) < number_of(b); });
  }

  BoardSession& session_;
  const RunOptions& options_;
  Findings findings_;
  RunOutcome outcome_;
};

}  // namespace

std::span<const CheckEntry> AllChecks() { return kChecks; }

int RunOutcome::Count(Verdict verdict) const {
  return static_cast<int>(std::count_if(
      results.begin(), results.end(), [&](const CheckResult& r) { return r.verdict == verdict; }));
}

RunOutcome RunChecks(BoardSession& session, const RunOptions& options) {
  return Runner(session, options).Run();
}

}  // namespace relay::board_check
