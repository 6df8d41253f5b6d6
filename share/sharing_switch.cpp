/*
 * Reads the environment at each call; the comparison is exact, so "OFF" in capitals leaves sharing
 * on.
 */
#include "share/sharing_switch.h"

#include <cstdlib>
#include <string_view>

namespace relay::share {

bool SharingEnabled() {
  const char* value = std::getenv(kSharingVariable);
  if (value == nullptr) return true;
  const std::string_view text(value);
  return text != "0" && text != "off" && text != "no" && text != "false";
}

}  // namespace relay::share
