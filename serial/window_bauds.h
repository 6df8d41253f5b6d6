#pragma once

#include <array>
#include <string_view>

namespace relay::serial {

// The speeds the window's baud list offers, in its order; a board checked
// at these is one the window can open.
inline constexpr std::array<std::string_view, 8> kWindowBauds{"1200",  "2400",  "4800",  "9600",
                                                              "19200", "38400", "57600", "115200"};

}  // namespace relay::serial
