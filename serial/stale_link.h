#pragma once

// Links that simulated boards left behind (see published_ports.h), as the
// port layer sees them before it opens anything.

#include <string>

namespace relay::serial {

// True for a simulated board's link whose simulator is gone: its terminal
// may have gone to another program since (a shell, say), so it is never
// opened, even when typed or listed before the simulator went. Anything that
// is no symbolic link costs one lstat. Never true on Windows, which has no
// published ports.
bool IsStalePublishedLink(const std::string& device);

}  // namespace relay::serial
