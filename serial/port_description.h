#pragma once

#include <string>

#include "serial/port_discovery.h"

namespace relay::serial {

// What the port at `path` is, in words for the operator, as far as the
// system knows; empty when it does not, as for a machine's built-in ports.
//
// - "simulated board" for a board that a running simulator publishes in the
//   published-ports folder, whatever path (its link, its terminal) names it;
// - for a USB adapter, its manufacturer, product and serial number as the
//   adapter itself reports them, which are also what /dev/serial/by-id names
//   it after: "FTDI FT232R USB UART, serial A50285BI". Its vendor and product
//   numbers stand in when it gives no names; the by-id link's name, when the
//   device tree says nothing.
//
// `path` may be a link to the device, such as a by-id link. Reads a few small
// files and never opens the device.
std::string DescribePort(const std::string& path, const DiscoveryPlaces& places);

}  // namespace relay::serial
