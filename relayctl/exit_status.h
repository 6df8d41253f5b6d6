#pragma once

#include <system_error>

#include "os/error.h"

namespace relay::relayctl {

// What relayctl returns; scripts rely on these.
inline constexpr int kExitDone = 0;          // done, and the board's reply confirms it
inline constexpr int kExitFailed = 1;        // no reply, or one saying otherwise, in time
inline constexpr int kExitUsage = 2;         // bad arguments; nothing was opened
inline constexpr int kExitCannotOpen = 3;    // the port does not open; why is on stderr
inline constexpr int kExitBusy = 4;          // the port is held elsewhere, past any --wait
inline constexpr int kExitSignalBase = 128;  // + the stop signal that ended it

// The one place where an outcome becomes a status. A cause the system names
// comes from opening the port: nothing else relayctl does reports one. Of
// those, a port another program holds is told apart: it may be waited for.
inline int ExitStatusOf(std::error_code outcome, int stop_signal) {
  if (stop_signal != 0) return kExitSignalBase + stop_signal;
  if (!outcome) return kExitDone;
  if (outcome == relay::os::Error::kBadArguments) return kExitUsage;
  if (outcome == std::errc::device_or_resource_busy) return kExitBusy;
  if (outcome == relay::os::Error::kNoPortFound ||
      outcome.category() != relay::os::ProjectCategory())
    return kExitCannotOpen;
  return kExitFailed;
}

}  // namespace relay::relayctl
