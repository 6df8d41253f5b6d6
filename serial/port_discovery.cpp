/*
 * Keeps the presence table of a port search: Reset lists the candidates unmarked, then each Probe
 * tries the port the selection names at that moment.
 */
#include "serial/port_discovery.h"

#include <algorithm>

namespace relay::serial {

PortDiscovery::PortDiscovery(PortSelection& selection, DiscoveryPlaces places, Prober can_open)
    : selection_(selection), places_(std::move(places)), can_open_(std::move(can_open)) {}

void PortDiscovery::Reset() {
  candidates_ = CandidatePorts(places_);
  present_.assign(candidates_.size(), false);
}

void PortDiscovery::Probe() {
  const std::string device = selection_.PortName;
  // A failed probe returns without clearing anything, so an earlier mark stands until the next
  // Reset.
  if (!can_open_(device)) return;
  const auto it = std::find(candidates_.begin(), candidates_.end(), device);
  if (it != candidates_.end()) present_[static_cast<std::size_t>(it - candidates_.begin())] = true;
}

std::vector<std::string> PortDiscovery::PresentPorts() const {
  std::vector<std::string> ports;
  for (std::size_t i = 0; i < candidates_.size(); ++i)
    if (present_[i]) ports.push_back(candidates_[i]);
  return ports;
}

}  // namespace relay::serial
