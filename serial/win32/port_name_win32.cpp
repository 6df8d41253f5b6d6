#include <algorithm>

#include "serial/port_name.h"

namespace serial {

std::string DeviceNameOf(std::string_view typed) {
  const bool com =
      typed.size() > 3 && (typed[0] | 0x20) == 'c' && (typed[1] | 0x20) == 'o' &&
      (typed[2] | 0x20) == 'm' &&
      std::all_of(typed.begin() + 3, typed.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!com) return std::string(typed);
  return "\\\\.\\COM" + std::string(typed.substr(3));
}

}  // namespace serial
