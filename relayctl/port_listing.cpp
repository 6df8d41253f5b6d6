/*
 * Lists the candidate serial ports with what is known of each, and why those that do not open
 * fail. ListPorts works in two passes: the first probes each candidate, and the callback stores
 * its error code by path; the second turns the stored codes into entries. Probing must therefore
 * be over before the entries are built.
 */
#include "relayctl/port_listing.h"

#include <cstdlib>
#include <map>

#include "serial/device_identity.h"
#include "serial/port_description.h"
#include "serial/port_diagnosis.h"
#include "serial/port_selection.h"
#include "serial/serial_port.h"
#include "share/panel_client.h"

namespace relay::relayctl {

relay::serial::DiscoveryPlaces PlacesFromEnvironment() {
  relay::serial::DiscoveryPlaces places = relay::serial::SystemDiscoveryPlaces();
  // An empty value counts as unset. The by-id folder is derived from the new device_dir, so that
  // is assigned first: /tmp/dev gives /tmp/dev/serial/by-id.
  if (const char* dir = std::getenv("RELAY_PANEL_DEVICE_DIR"); dir != nullptr && *dir != '\0') {
    places.device_dir = dir;
    places.by_id_dir = places.device_dir / "serial" / "by-id";
  }
  return places;
}

// The window's search, step by step: every candidate named in the selection
// and probed; the probe's reason is kept for the ports it leaves out.
std::vector<PortEntry> ListPorts(const relay::serial::DiscoveryPlaces& places, bool all) {
  std::map<std::string, std::error_code> reasons;
  relay::serial::PortSelection selection;
  // The callback refers to reasons, which is declared earlier and so outlives discovery.
  relay::serial::PortDiscovery discovery(selection, places, [&](const std::string& device) {
    const std::error_code why = relay::serial::ProbeExclusive(device);
    reasons[device] = why;
    return !why;
  });
  discovery.Reset();
  for (const std::string& candidate : discovery.Candidates()) {
    selection.PortName = candidate;
    discovery.Probe();
  }
  std::vector<PortEntry> entries;
  for (const std::string& path : discovery.Candidates()) {
    // A path with no stored code would get an empty one here, which reads as usable.
    const std::error_code why = reasons[path];
    if (why && !all && !ListedWithoutAll(why)) continue;
    PortEntry& entry = entries.emplace_back();
    entry.path = path;
    if (std::string description = relay::serial::DescribePort(path, places); !description.empty())
      entry.description = std::move(description);
    if (const auto link = relay::serial::IdentifyDevice(path, places.by_id_dir).by_id_link;
        !link.empty())
      entry.stable_name = link.string();
    entry.usable = !why;
    if (why) entry.reason = Reason(path, why);
    entry.busy = why == std::errc::device_or_resource_busy;
    entry.absent = why && MeansAbsent(why);
    // The panel is tried only for a busy port. The client serves as a yes or no and is destroyed
    // when the statement ends.
    entry.through_panel = entry.busy && relay::share::ConnectToPanel(path) != nullptr;
  }
  return entries;
}

std::string Reason(const std::string& device, std::error_code why) {
  std::string line = relay::serial::DiagnoseOpenFailure(device, why);
  const std::string prefix = device + ": ";
  // Cut only where the line does start with the name, so a diagnosis worded otherwise stays whole.
  if (line.starts_with(prefix)) line.erase(0, prefix.size());
  return line;
}

}  // namespace relay::relayctl
