/*
 * Turns an outcome into its words and its exit status by indexing one constexpr table with the
 * enum's value, so both answers come from the same row. The lookup checks no range at run time; a
 * compile-time check keeps table and enum in step instead. A stop signal bypasses the table, and a
 * failed opening is sorted into one of two outcomes by its error code.
 */
#include "relayctl/outcome.h"

#include <cstddef>

#include "relayctl/exit_status.h"

namespace relay::relayctl {
namespace {

struct OutcomeRow {
  Outcome outcome;
  std::string_view words;
  int exit_status;
};

// In the enum's order. A stop's status is the signal's; it has one here
// only for a stop that came without one.
constexpr OutcomeRow kOutcomes[] = {
    {Outcome::kDone, "done", kExitDone},
    {Outcome::kBadArguments, "bad arguments", kExitUsage},
    {Outcome::kNoPortFound, "no serial port found that can be opened", kExitCannotOpen},
    {Outcome::kCannotOpen, "cannot open the port", kExitCannotOpen},
    {Outcome::kBusy, "busy", kExitBusy},
    {Outcome::kNoReply, "no reply from the board", kExitFailed},
    {Outcome::kContradicted, "the board's reply says otherwise", kExitFailed},
    {Outcome::kNotSent, "the port did not take the command", kExitFailed},
    {Outcome::kTooFewFrames, "fewer frames than asked for", kExitFailed},
    {Outcome::kOutputFailed, "cannot write the output", kExitFailed},
    {Outcome::kStopped, "stopped", kExitFailed},
    {Outcome::kUnexpected, "failed unexpectedly", kExitFailed},
};

// Row i must hold the enumerator of value i, since RowOf does not look at the outcome column. The
// count is taken from kUnexpected (11, so 12 rows), which must therefore stay the last enumerator.
constexpr bool InEnumOrder() {
  for (std::size_t i = 0; i < std::size(kOutcomes); ++i)
    if (static_cast<std::size_t>(kOutcomes[i].outcome) != i) return false;
  return static_cast<std::size_t>(Outcome::kUnexpected) + 1 == std::size(kOutcomes);
}
static_assert(InEnumOrder(), "one row per outcome, in the enum's order");

const OutcomeRow& RowOf(Outcome outcome) { return kOutcomes[static_cast<std::size_t>(outcome)]; }

}  // namespace

std::string_view WordsOf(Outcome outcome) { return RowOf(outcome).words; }

int ExitStatusOf(Outcome outcome, int stop_signal) {
  // Tested before the table, so SIGTERM (15) gives 143 even when the outcome is kDone; 0 stands
  // for no signal.
  if (stop_signal != 0) return kExitSignalBase + stop_signal;
  return RowOf(outcome).exit_status;
}

Outcome OutcomeOfOpening(std::error_code why) {
  // std::errc compares as a portable condition, so a system code such as EBUSY matches by meaning.
  return why == std::errc::device_or_resource_busy ? Outcome::kBusy : Outcome::kCannotOpen;
}

}  // namespace relay::relayctl
