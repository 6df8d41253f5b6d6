// Opening a port, the same on every platform around each backend's own open.
#include "serial/port_backend.h"
#include "serial/serial_port.h"
#include "serial/stale_link.h"

namespace relay::serial {
namespace {

// Refused before anything is opened.
std::error_code RefusedUnopened(const std::string& device) {
  if (IsStalePublishedLink(device)) return std::make_error_code(std::errc::no_such_device);
  return {};
}

}  // namespace

PortHandle OpenExclusive(const std::string& device, std::error_code& why) {
  why = RefusedUnopened(device);
  if (why) return kNoPort;
  return backend::OpenHeld(device, why);
}

PortHandle OpenExclusive(const std::string& device) {
  std::error_code ignored;
  return OpenExclusive(device, ignored);
}

std::error_code ProbeExclusive(const std::string& device) {
  if (const std::error_code why = RefusedUnopened(device)) return why;
  return backend::ProbeFree(device);
}

bool CanOpenExclusive(const std::string& device) { return !ProbeExclusive(device); }

}  // namespace relay::serial
