#pragma once

namespace relay::relayctl {

// What relayctl returns; scripts rely on these. Each outcome's is in
// relayctl/outcome.cpp's table.
inline constexpr int kExitDone = 0;          // done, and the board's reply confirms it
inline constexpr int kExitFailed = 1;        // no reply, or one saying otherwise, in time
inline constexpr int kExitUsage = 2;         // bad arguments; nothing was opened
inline constexpr int kExitCannotOpen = 3;    // the port does not open; why is on stderr
inline constexpr int kExitBusy = 4;          // the port is held elsewhere, past any --wait
inline constexpr int kExitSignalBase = 128;  // + the stop signal that ended it

}  // namespace relay::relayctl
