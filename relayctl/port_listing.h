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
  bool absent = false;  // no port answers to the name (MeansAbsent)
};

// Where the window's search looks: /dev, or the folder RELAY_PANEL_DEVICE_DIR
// names (its serial/by-id/ then stands for /dev/serial/by-id/), and the
// published-ports folder of simulated boards.
relay::serial::DiscoveryPlaces PlacesFromEnvironment();

// The ports `relayctl ports` lists, in the window's search order: those the
// search lists, and those that did not open for a reason ListedWithoutAll
// accepts; with `all`, every port it probes. Each one held by a panel of
// this user's is marked as such.
std::vector<PortEntry> ListPorts(const relay::serial::DiscoveryPlaces& places, bool all);

// Whether a port that did not open for `why` is listed without --all. Per
// platform: on POSIX never, since the search's candidates are every device
// node that may be a port and most of them are none; on Windows unless the
// COM port is absent, since every COM name that exists is a real port.
bool ListedWithoutAll(std::error_code why);
// Whether `why` says that nothing answers to the port's name at all. Never on
// POSIX, whose candidates are device nodes the search found; on Windows, a
// COM number this PC has not.
bool MeansAbsent(std::error_code why);

// Why `device` did not open and what to do about it, without the device's
// name in front (the port diagnosis's line, from its reason on).
std::string Reason(const std::string& device, std::error_code why);

}  // namespace relay::relayctl
