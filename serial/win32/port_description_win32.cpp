// What a COM port is, Windows keeps in the Plug and Play registry under names
// that need the SetupAPI to find; the panel does not look there yet, so a
// Windows port list shows the names alone, as the search did from the start.
#include "serial/port_description.h"

namespace relay::serial {

std::string DescribePort(const std::string&, const DiscoveryPlaces&) { return {}; }

}  // namespace relay::serial
