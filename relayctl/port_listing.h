#pragma once

// The ports as the window's search sees them, and, for those it leaves out,
// why.

#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "serial/port_discovery.h"

namespace relay::relayctl {

struct PortEntry {
  std::string path;
  std::optional<std::string> description;  // none where nothing is known about the port
  // The /dev/serial/by-id/ link udev made for a USB adapter: it names the
  // same adapter whatever ttyUSB number it gets, so rigs are told to use it.
  std::optional<std::string> stable_name;
  bool usable = false;
  std::string reason;  // why it does not open and how to fix that; empty when usable
  bool busy = false;   // it does not open because another program holds it
  // Held by a panel of this user's that shares it: relayctl's commands go
  // through the panel (busy too, as the port does not open).
  bool through_panel = false;
};

// Where the window's search looks: /dev, or the folder RELAY_PANEL_DEVICE_DIR
// names (its serial/by-id/ then stands for /dev/serial/by-id/), and the
// published-ports folder of simulated boards.
relay::serial::DiscoveryPlaces PlacesFromEnvironment();

// The ports the window's search lists, in its order; with `all`, every port
// it probes, usable or not, in the same order, each one held by a panel of
// this user's marked as such.
std::vector<PortEntry> ListPorts(const relay::serial::DiscoveryPlaces& places, bool all);

// Why `device` did not open and what to do about it, without the device's
// name in front (the port diagnosis's line, from its reason on).
std::string Reason(const std::string& device, std::error_code why);

}  // namespace relay::relayctl
