#pragma once

// A console's stop requests, for the programs that a console can stop
// (relayctl.exe, and relay-panel.exe when a console started it). Each is
// handed on as the signal number it stands for: Ctrl+C as SIGINT,
// Ctrl+Break as SIGBREAK. Closing the console, logging off or shutting down
// end the process as soon as the handler returns: those are handed on as
// SIGTERM, and the remembered port is put back from the handler itself.

namespace relay::serial::win32 {

// `note` runs on a thread the system starts for each request. One handler
// at a time. Throws std::system_error when it cannot be installed.
void InstallConsoleStopHandler(void (*note)(int signal_number));
void RemoveConsoleStopHandler() noexcept;

}  // namespace relay::serial::win32
