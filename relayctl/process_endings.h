#pragma once

// How relayctl ends other than by finishing its command, each way brought to
// the same release of the port, or as near to it as is safe:
// - A stop signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT, and SIGPIPE when the
//   reader of the output has gone) is only noted. The command sees the note
//   between two reads, lets the port go as it always does, and the program
//   exits with 128 + the signal's number (130 for SIGINT).
// - A crash signal, or exit() called from a library, cannot run that release:
//   the port's settings record and exclusive hold are put back from there
//   (relay::serial::ReleaseRememberedPort), and the program ends as it would have.

namespace relay::relayctl {

// Call once, before any port is opened. Throws std::system_error when a
// handler cannot be installed.
void InstallProcessEndings();

// The first stop signal received; 0 while there was none.
int StopSignal();

}  // namespace relay::relayctl
