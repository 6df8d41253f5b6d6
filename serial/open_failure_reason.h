#pragma once

#include <string>
#include <system_error>

namespace serial {

// The few words that say why a port did not open ("no such device",
// "permission denied", "busy: held by another program", ...), the same on
// every platform; each platform's diagnosis adds the advice it can give.
std::string OpenFailureReason(std::error_code why);

}  // namespace serial
