#pragma once

#include <string_view>

namespace relay::testing {

// One relay as the panel shows it: '1' for on (caption "OFF", the on-lamp
// alone lit), '0' for off (caption "ON", the off-lamp alone lit), '?' where
// caption and lamps disagree. The captions are spelt out here, not taken from
// the code under test, so a wrong caption there shows.
inline char ShownRelay(std::string_view caption, bool on_lamp, bool off_lamp) {
  if (caption == "OFF" && on_lamp && !off_lamp) return '1';
  if (caption == "ON" && !on_lamp && off_lamp) return '0';
  return '?';
}

}  // namespace relay::testing
