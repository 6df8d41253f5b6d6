#pragma once

// The open port, remembered where an ending that cannot run the normal close
// can still find it: a crash signal, exit() called from inside a library
// (a lost display connection ends the program that way), or a console's
// close on Windows, which ends the process right after its handler. There
// the port is put back as it was found, as far as that is safe: its settings
// record written back and its exclusive hold cleared. The descriptor itself
// goes with the process.

#include "serial/serial_port.h"

namespace relay::serial {

// One port at a time, as the panel opens them. `saved` is copied.
void RememberOpenPort(PortHandle port, const SavedPortSettings& saved) noexcept;
void ForgetOpenPort() noexcept;

// Puts the remembered port back and forgets it; nothing when none is
// remembered. Async-signal-safe, for signal handlers and atexit alike.
void ReleaseRememberedPort() noexcept;

// Makes ReleaseRememberedPort the last resort (os/last_resort.h) of a crash,
// of exit() and of a console's close; a crash then still ends the program as
// it would have. Call once at start. Throws std::system_error when it cannot.
void ReleaseRememberedPortAsLastResort();

}  // namespace relay::serial
