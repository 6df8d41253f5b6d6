#pragma once

// Reading and writing a descriptor (a pseudo-terminal side, a pipe) the way a
// test needs: every wait bounded, so a fault shows as a failure, not a hang.

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace relay::testing {

// True once `fd` has something to read within `limit`, or its other side
// has gone: a read then tells which.
bool WaitReadable(int fd, std::chrono::milliseconds limit);

// Writes all of `bytes`. On a non-blocking descriptor it waits for room when
// the other side has not caught up, up to `patience` each time. False on
// error or when no room comes, with errno telling why.
bool WriteAll(int fd, std::string_view bytes,
              std::chrono::milliseconds patience = std::chrono::seconds(10));

// Reads until `count` bytes have come or `timeout` has passed; returns what came.
std::string ReadUpTo(int fd, std::size_t count,
                     std::chrono::milliseconds timeout = std::chrono::seconds(5));

// True when nothing at all arrives within `quiet`.
bool StaysQuiet(int fd, std::chrono::milliseconds quiet);

}  // namespace relay::testing
