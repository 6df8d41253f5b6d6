/*
 * Compares the code with portable error conditions, so platform codes that map to the same
 * condition share one wording.
 */
#include "serial/open_failure_reason.h"

namespace serial {

std::string OpenFailureReason(std::error_code why) {
  if (why == std::errc::no_such_file_or_directory || why == std::errc::no_such_device ||
      why == std::errc::no_such_device_or_address)
    return "no such device";
  if (why == std::errc::permission_denied || why == std::errc::operation_not_permitted)
    return "permission denied";
  if (why == std::errc::device_or_resource_busy) return "busy: held by another program";
  if (why == std::errc::inappropriate_io_control_operation) return "not a serial port";
  if (why == std::errc::io_error) return "input/output error: no hardware answers at this port";
  // Whatever matched no condition above keeps its own category's text, which can differ between
  // platforms.
  return why.message();
}

}  // namespace serial
