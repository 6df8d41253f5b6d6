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
  if (why == std::errc::no_such_file_or_directory || why == std::errc::no_such_device)
    line += " (Device Manager lists the COM ports there are, under Ports (COM & LPT))";
  return line;
}

}  // namespace relay::serial
