#pragma once

// Whether the open panel shares its board with relayctl. On unless
// RELAY_PANEL_SHARE says "0", "off", "no" or "false": then the panel keeps
// its board to the window alone (relayctl finds it busy), and relayctl
// does not look for a panel either.

namespace relay::share {

inline constexpr const char* kSharingVariable = "RELAY_PANEL_SHARE";

bool SharingEnabled();

}  // namespace relay::share
