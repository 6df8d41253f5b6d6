#pragma once

// The named pipe through which this session's panel shares the board on a
// device: "\\.\pipe\relay-panel-SESSION-DEVICE". The device is named as the
// port layer opens it (serial/port_name.h), without its "\\.\" and in
// capitals, so that "COM7", "com7" and "\\.\COM7" are one board; the
// session keeps the panels of users logged on at once apart, since pipe
// names are the whole machine's.

#include <optional>
#include <string>
#include <string_view>

namespace relay::share {

inline constexpr std::wstring_view kPipePrefix = L"\\\\.\\pipe\\relay-panel-";

std::wstring PipeName(std::string_view device, unsigned long session);

// This process's session's pipe for `device`; nothing when the system does
// not tell the session.
std::optional<std::wstring> PipeNameInThisSession(std::string_view device);

}  // namespace relay::share
