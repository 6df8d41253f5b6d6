#pragma once

#include <string>

namespace relay::serial {

// Which device to open and at which speed, as the operator last picked or
// typed them (or as the port search preselected them). Read on every open.
struct PortSelection {
  std::string PortName;  // a device path such as "/dev/ttyUSB0"
  std::string BaudText;  // the speed as text, such as "115200"
};

}  // namespace relay::serial
