#pragma once

// How a command of relayctl's ends, in one vocabulary for the program and
// any other that speaks as it does: one table (outcome.cpp) gives each
// outcome its words and its exit status.

#include <string_view>
#include <system_error>

namespace relay::relayctl {

enum class Outcome {
  kDone,          // done, and the board's reply confirms it
  kBadArguments,  // the command line asks for nothing that can be done
  kNoPortFound,   // no serial port could be opened
  kCannotOpen,    // the port does not open; the system's cause says why
  kBusy,          // the port is held elsewhere, past any wait
  kNoReply,       // the board said nothing in time
  kContradicted,  // the board's reply says the command was not done
  kNotSent,       // the port did not take the command
  kTooFewFrames,  // fewer frames came than were asked for
  kOutputFailed,  // what was to be written could not be
  kStopped,       // a stop signal ended the work
  kUnexpected,    // an exception no layer expected
};

// The few words relayctl's messages say `outcome` in: "no reply from the
// board", "cannot write the output", ...
std::string_view WordsOf(Outcome outcome);

// What relayctl returns; scripts rely on it. A stop signal's own status
// (128 + the signal) outranks every outcome.
int ExitStatusOf(Outcome outcome, int stop_signal);

// A port that would not open: one another program holds is told apart, as
// it may be waited for.
Outcome OutcomeOfOpening(std::error_code why);

}  // namespace relay::relayctl
