#include "serial/port_name.h"

namespace relay::serial {

// A device path is what it says; there is no short form.
std::string DeviceNameOf(std::string_view typed) { return std::string(typed); }

}  // namespace relay::serial
