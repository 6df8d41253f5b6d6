// Why a COM port did not open, in the words the POSIX diagnosis uses. Windows
// has no groups to join for a serial port and tells no program which one holds
// a port, so the line says what happened and the one thing to try.
#include "os/error.h"
#include "serial/port_diagnosis.h"

namespace relay::serial {

std::string DiagnoseOpenFailure(const std::string& device, std::error_code why,
                                const DiagnosisPlaces&) {
  std::string line = device + ": " + relay::os::Describe(why);
  if (why == std::errc::device_or_resource_busy) line += " (close the program that has it open)";
  return line;
}

}  // namespace relay::serial
