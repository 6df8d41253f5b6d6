#pragma once

#include <string>
#include <string_view>

namespace relay::serial {

// The device name the port layer opens for a port named as a person types it.
// On Windows "COM7" (in any case) becomes "\\.\COM7", the form in which every
// COM port opens and the search lists it; anything else, and every name on
// other systems, stays as it is.
std::string DeviceNameOf(std::string_view typed);

}  // namespace relay::serial
