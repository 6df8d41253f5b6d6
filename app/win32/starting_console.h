#pragma once

// relay-panel.exe has no console of its own, but one that started it (a
// command prompt, a script, Wine in a terminal) can still ask it to stop:
// joined to that console, it gets the console's stop requests
// (os/stop_requests.h) as relayctl.exe does.

namespace relay::app {

// Joins the console of the process that started this one, with Ctrl+C
// turned on; nothing when there is none (started from Explorer). Call before
// constructing the StopRequests: joining a console forgets the handlers
// installed before.
void JoinStartingConsole() noexcept;

}  // namespace relay::app
