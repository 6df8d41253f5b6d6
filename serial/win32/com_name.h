#pragma once

#include <algorithm>
#include <string_view>

namespace relay::serial::win32 {

// "COM" and a number, in any case: the DOS name of a COM port, which
// CreateFileA opens as it is up to COM9, and higher ports only in the form
// "\\.\COM10".
inline bool IsDosComName(std::string_view name) {
  constexpr auto kLower = 0x20;
  if (name.size() < 4 || (name[0] | kLower) != 'c' || (name[1] | kLower) != 'o' ||
      (name[2] | kLower) != 'm')
    return false;
  return std::all_of(name.begin() + 3, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace relay::serial::win32
