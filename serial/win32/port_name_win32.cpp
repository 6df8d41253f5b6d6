/*
 * Rewrites DOS COM names, "com10" becoming "\\.\COM10"; any other name passes through unchanged.
 */
#include "serial/port_name.h"
#include "serial/win32/com_name.h"

namespace relay::serial {

std::string DeviceNameOf(std::string_view typed) {
  if (!win32::IsDosComName(typed)) return std::string(typed);
  return "\\\\.\\COM" + std::string(typed.substr(3));
}

}  // namespace relay::serial
