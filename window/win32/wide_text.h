#pragma once

#include <string>
#include <string_view>

namespace relay::win32 {

// The one place where the program's UTF-8 texts meet the UTF-16 of the W
// calls. Bytes that are not UTF-8 become U+FFFD rather than vanish.
std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);

}  // namespace relay::win32
