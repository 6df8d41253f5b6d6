#include "os/win32/error_code_win32.h"

namespace relay::os {
namespace {

struct Mapping {
  DWORD error;
  std::errc condition;
};

// A COM port that another program has open refuses a second open with
// ERROR_ACCESS_DENIED: the serial drivers allow one open at a time, so here
// the error means busy, not a lack of rights.
constexpr Mapping kMappings[] = {
    {ERROR_FILE_NOT_FOUND, std::errc::no_such_file_or_directory},
    {ERROR_PATH_NOT_FOUND, std::errc::no_such_file_or_directory},
    {ERROR_INVALID_NAME, std::errc::no_such_file_or_directory},
    {ERROR_BAD_PATHNAME, std::errc::no_such_file_or_directory},
    {ERROR_ACCESS_DENIED, std::errc::device_or_resource_busy},
    {ERROR_SHARING_VIOLATION, std::errc::device_or_resource_busy},
    {ERROR_BUSY, std::errc::device_or_resource_busy},
    {ERROR_DEV_NOT_EXIST, std::errc::no_such_device},
    {ERROR_DEVICE_NOT_CONNECTED, std::errc::no_such_device},
    {ERROR_DEVICE_REMOVED, std::errc::no_such_device},
    {ERROR_NOT_READY, std::errc::no_such_device},
    {ERROR_BAD_COMMAND, std::errc::no_such_device},
    {ERROR_INVALID_FUNCTION, std::errc::inappropriate_io_control_operation},
    {ERROR_NOT_SUPPORTED, std::errc::inappropriate_io_control_operation},
    {ERROR_GEN_FAILURE, std::errc::io_error},
    {ERROR_INVALID_HANDLE, std::errc::bad_file_descriptor},
    {ERROR_NOT_ENOUGH_MEMORY, std::errc::not_enough_memory},
    {ERROR_OUTOFMEMORY, std::errc::not_enough_memory},
};

}  // namespace

std::error_code ErrorCodeOf(DWORD error) {
  for (const Mapping& mapping : kMappings)
    if (mapping.error == error) return std::make_error_code(mapping.condition);
  return {static_cast<int>(error), std::system_category()};
}

}  // namespace relay::os
