// Windows names its serial ports COM1, COM2, ... whatever the driver: the
// search probes the first 49 by their device-namespace names, the form that
// opens every one of them.
#include "serial/port_discovery.h"

namespace relay::serial {

namespace {

constexpr int kFirstPort = 1;
constexpr int kLastPort = 49;

}  // namespace

// No folder is looked at: there are no device folders, no simulated boards'
// links and no device tree to describe ports from.
DiscoveryPlaces SystemDiscoveryPlaces() { return {}; }

std::vector<std::string> CandidatePorts(const DiscoveryPlaces&) {
  std::vector<std::string> names;
  for (int number = kFirstPort; number <= kLastPort; ++number)
    names.push_back("\\\\.\\COM" + std::to_string(number));
  return names;
}

// The search names its ports whether or not they exist, so it never finds
// none; this is for a caller that asks all the same.
std::string WhyNoCandidates(const DiscoveryPlaces&) {
  return "no port is named COM" + std::to_string(kFirstPort) + " to COM" +
         std::to_string(kLastPort);
}

}  // namespace relay::serial
