#pragma once

#include <string>

#include "os/posix/unique_fd.h"

namespace relay::testing {

// Opens a device the way a serial client does: read/write, not as the
// controlling terminal, raw. An empty descriptor when any step fails.
relay::os::UniqueFd OpenClient(const std::string& path);

}  // namespace relay::testing
