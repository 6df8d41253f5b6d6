#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "serial/unique_fd.h"

namespace sim::testing {

using serial::UniqueFd;

using namespace std::chrono_literals;

// Opens a device the way a serial client does: read/write, not as the
// controlling terminal, raw. Fails the test (returning an empty fd) otherwise.
UniqueFd OpenClient(const std::string& path);

// Writes all of `bytes`; false on error.
bool WriteAll(int fd, std::string_view bytes);

// Reads until `count` bytes have come or `timeout` has passed; returns what came.
std::string ReadUpTo(int fd, std::size_t count, std::chrono::milliseconds timeout = 5s);

// True when nothing at all arrives within `quiet`.
bool StaysQuiet(int fd, std::chrono::milliseconds quiet);

}  // namespace sim::testing
