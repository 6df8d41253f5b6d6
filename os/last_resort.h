#pragma once

// A last word before an ending that cannot run the normal clean-up: a crash
// (a fatal signal on POSIX, an unhandled structured exception or abort() on
// Windows), or exit() called from inside a library. Whatever runs there must
// be async-signal-safe.

namespace relay::os {

using LastResortAction = void (*)() noexcept;

// Has the crash endings and exit() run `action`; a crash then still ends the
// program as it would have. Call once at start. Throws std::system_error when
// it cannot.
void RunOnCrashAndExit(LastResortAction action);

}  // namespace relay::os
