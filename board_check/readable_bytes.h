#pragma once

#include <string>
#include <string_view>

namespace relay::board_check {

// Bytes as a person reads them in a report: printable ASCII in double
// quotes, every other byte (control bytes, bytes above 0x7E, and the quote
// itself) as 0xNN, runs apart by a space: "@R01" 0x0D 0x0A. Empty for none.
std::string ReadableBytes(std::string_view bytes);

}  // namespace relay::board_check
