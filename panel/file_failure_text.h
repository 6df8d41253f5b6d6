#pragma once

#include <string>
#include <system_error>

namespace relay::panel {

// Why a file could not be written, in the window's language: the usual
// causes in the operator's words, any other in the system's own.
std::string FileFailureReason(std::error_code failure);

// A path as the operator knows it: in the platform's own separators.
std::string ShownPath(const std::string& path);

}  // namespace relay::panel
