#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "serial/port_selection.h"

namespace relay::serial {

// Where the search looks for ports: the device folder, and the folder where
// simulated boards publish theirs; and where it learns what each port is:
// the kernel's device tree (sysfs) and udev's links named after USB
// adapters. Tests point them all at folders of their own; an empty path is
// not looked at.
struct DiscoveryPlaces {
  std::filesystem::path device_dir;
  std::filesystem::path published_dir;
  std::filesystem::path sysfs_dir = {};
  std::filesystem::path by_id_dir = {};
};

// /dev, the published-ports folder of this user, /sys and /dev/serial/by-id.
DiscoveryPlaces SystemDiscoveryPlaces();

// The serial ports worth probing, in the order they are probed and listed:
// USB and ACM adapters first, then simulated boards, then built-in, SoC and
// Bluetooth ports; by number within a family, by name among simulated boards.
std::vector<std::string> CandidatePorts(const DiscoveryPlaces& places);

// Why CandidatePorts found nothing, where it looked and for what, such as
// "no device under /dev matches ttyUSB*, ttyACM*, ttyS*, ttyAMA* or
// rfcomm*, and no simulated board is published in
// /run/user/1000/relay-panel/ports".
std::string WhyNoCandidates(const DiscoveryPlaces& places);

// Finds which ports can be opened for exclusive use right now. The search
// itself, with its list and buttons, belongs to the window; this keeps the
// candidates and the presence table that the probes fill.
class PortDiscovery {
 public:
  using Prober = std::function<bool(const std::string& device)>;

  PortDiscovery(PortSelection& selection, DiscoveryPlaces places, Prober can_open);

  // Forgets what the last search found and lists the candidates anew.
  void Reset();
  const std::vector<std::string>& Candidates() const { return candidates_; }

  // Probes the port named by the selection; a port that opens is marked
  // present. A name that is not a candidate is not recorded.
  void Probe();

  // The present ports, in candidate order.
  std::vector<std::string> PresentPorts() const;

  const DiscoveryPlaces& Places() const { return places_; }

 private:
  PortSelection& selection_;
  DiscoveryPlaces places_;
  Prober can_open_;
  std::vector<std::string> candidates_;
  std::vector<bool> present_;  // parallel to candidates_
};

}  // namespace relay::serial
