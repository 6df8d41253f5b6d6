// Why a COM port did not open, in the words the POSIX diagnosis uses. Windows
// has no groups to join for a serial port and tells no program which one holds
// a port, so the line says what happened and the one thing to try.
#include "serial/port_diagnosis.h"

namespace serial {
namespace {

std::string ReasonText(std::error_code why) {
  if (why == std::errc::no_such_file_or_directory || why == std::errc::no_such_device ||
      why == std::errc::no_such_device_or_address)
    return "no such device";
  if (why == std::errc::permission_denied || why == std::errc::operation_not_permitted)
    return "permission denied";
  if (why == std::errc::device_or_resource_busy)
    return "busy: held by another program (close the program that has it open)";
  if (why == std::errc::inappropriate_io_control_operation) return "not a serial port";
  if (why == std::errc::io_error) return "input/output error: no hardware answers at this port";
  return why.message();
}

}  // namespace

std::string DiagnoseOpenFailure(const std::string& device, std::error_code why,
                                const DiagnosisPlaces&) {
  return device + ": " + ReasonText(why);
}

}  // namespace serial
