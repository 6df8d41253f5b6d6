#pragma once

#include <system_error>

#include "os/error.h"

namespace relayctl {

// What relayctl returns; scripts rely on these.
inline constexpr int kExitDone = 0;          // done, and the board's reply confirms it
inline constexpr int kExitFailed = 1;        // no reply, or one saying otherwise, in time
inline constexpr int kExitUsage = 2;         // bad arguments; nothing was opened
inline constexpr int kExitCannotOpen = 3;    // the port does not open; why is on stderr
inline constexpr int kExitSignalBase = 128;  // + the stop signal that ended it

// The one place where an outcome becomes a status. A cause the system names
// comes from opening the port: nothing else relayctl does reports one.
inline int ExitStatusOf(std::error_code outcome, int stop_signal) {
  if (stop_signal != 0) return kExitSignalBase + stop_signal;
  if (!outcome) return kExitDone;
  if (outcome == os::Error::kBadArguments) return kExitUsage;
  if (outcome == os::Error::kNoPortFound || outcome.category() != os::ProjectCategory())
    return kExitCannotOpen;
  return kExitFailed;
}

}  // namespace relayctl
