#pragma once

// A last word before an ending that cannot run the normal clean-up: a crash
// (a fatal signal on POSIX, an unhandled structured exception or abort() on
// Windows), exit() called from inside a library, or an ending that the
// system makes as soon as it has told the program (a console's close on
// Windows, os/stop_requests.h). Whatever runs there must be
// async-signal-safe.

namespace relay::os {

using LastResortAction = void (*)() noexcept;

// Has every such ending run `action`; a crash then still ends the program as
// it would have. Call once at start. Throws std::system_error when it cannot.
void SetLastResort(LastResortAction action);

// Runs the action now, for an ending about to come; nothing before
// SetLastResort. Async-signal-safe.
void RunLastResort() noexcept;

}  // namespace relay::os
