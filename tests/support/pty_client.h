#pragma once

#include <string>

#include "serial/unique_fd.h"

namespace test_support {

// Opens a device the way a serial client does: read/write, not as the
// controlling terminal, raw. An empty descriptor when any step fails.
serial::UniqueFd OpenClient(const std::string& path);

}  // namespace test_support
