#pragma once

// The open ports, remembered where an ending that cannot run the normal
// close can still find them: a crash signal, exit() called from inside a
// library (a lost display connection ends the program that way), or a
// console's close on Windows, which ends the process right after its
// handler. There each port is put back as it was found, as far as that is
// safe: its settings record written back and its exclusive hold cleared.
// The descriptors themselves go with the process.

#include <cstddef>

#include "serial/serial_port.h"

namespace relay::serial {

// How many ports are remembered at once: the panel and relayctl hold one, a
// bridge one a board. A port opened past this is not remembered.
inline constexpr std::size_t kMostRememberedPorts = 64;

// Remembers `port` with `saved` (copied), in place of what was remembered
// for it before. From any thread.
void RememberOpenPort(PortHandle port, const SavedPortSettings& saved) noexcept;
// Forgets `port`, before it is closed; the others stay remembered.
void ForgetOpenPort(PortHandle port) noexcept;

// Puts every remembered port back and forgets it; nothing when none is
// remembered. Async-signal-safe, for signal handlers and atexit alike.
void ReleaseRememberedPort() noexcept;

// Makes ReleaseRememberedPort the last resort (os/last_resort.h) of a crash,
// of exit() and of a console's close; a crash then still ends the program as
// it would have. Call once at start. Throws std::system_error when it cannot.
void ReleaseRememberedPortAsLastResort();

}  // namespace relay::serial
