#pragma once

// The bridge's log: one line an event on standard error, as a service
// manager's journal wants it (it adds the time and the program). Lines from
// different threads never mix. Nothing secret is ever handed here.

#include <cstddef>
#include <string>
#include <string_view>

namespace relay::bridge {

void LogLine(std::string_view line);

// Bytes from outside (a topic, a payload) as they may be logged: printable
// ASCII as it is, anything else as \xNN, and at most `most` bytes of it.
std::string Printable(std::string_view bytes, std::size_t most = 48);

}  // namespace relay::bridge
