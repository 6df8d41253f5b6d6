#include "serial/stale_link.h"

namespace relay::serial {

// Simulated boards run on POSIX pseudo-terminals: nothing is published here.
bool IsStalePublishedLink(const std::string&) { return false; }

}  // namespace relay::serial
