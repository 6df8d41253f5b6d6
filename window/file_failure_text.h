#pragma once

#include <QString>
#include <system_error>

namespace relay::window {

// Why a file could not be written, in the window's language: the usual
// causes in the operator's words, any other in the system's own.
QString FileFailureReason(std::error_code failure);

}  // namespace relay::window
