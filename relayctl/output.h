#pragma once

// What relayctl prints on standard output, as text for people and as JSON
// for scripts. Every function returns whole lines, each ending in '\n'.

#include <chrono>
#include <string>
#include <vector>

#include "protocol/relay_report.h"
#include "protocol/reply_tracker.h"
#include "relayctl/port_listing.h"

namespace relay::relayctl {

// One line per relay a reply mentioned, such as "0 off" and "1 on".
std::string RelaysText(const RelayReport& relays);
// The same on one line, such as "0 on, 1 off"; for messages.
std::string RelaysInline(const RelayReport& relays);
// {"port": "/dev/ttyUSB0", "relays": [false, true, null, null]}: null for a
// relay no reply mentioned.
std::string RelaysJson(const std::string& port, const RelayReport& relays);

// One port per line: its path, then a tab and its description where one is
// known, a tab and "stable name: " and its /dev/serial/by-id/ link where it
// has one; a port that cannot be opened, then a tab and "through the panel"
// for one a panel of this user's shares, else "not usable: " and why.
std::string PortsText(const std::vector<PortEntry>& ports);
// [{"path": "...", "description": null, "stable_name": null, "usable": true,
//   "through_panel": false, "reason": null}, ...]
std::string PortsJson(const std::vector<PortEntry>& ports);

// "2025-03-01T09:30:00.125Z @R21 2 on": when it came, the frame, and the
// relays it sets.
std::string FrameText(const Frame& frame, std::chrono::system_clock::time_point arrived);
// {"time": "...", "port": "...", "frame": "@R21", "relays": [null, null, true, null]}
std::string FrameJson(const std::string& port, const Frame& frame,
                      std::chrono::system_clock::time_point arrived);

// ISO 8601 in UTC with milliseconds, such as "2025-03-01T09:30:00.125Z".
std::string Iso8601(std::chrono::system_clock::time_point time);

}  // namespace relay::relayctl
