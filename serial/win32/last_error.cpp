#include "serial/win32/last_error.h"

#include "os/win32/error_code_win32.h"

namespace relay::serial::win32 {
namespace {

// What an unplugged USB adapter's driver answers to a read or a status query,
// beside an invalid handle.
constexpr DWORD kGoneErrors[] = {
    ERROR_INVALID_HANDLE,       ERROR_BAD_COMMAND,    ERROR_ACCESS_DENIED, ERROR_GEN_FAILURE,
    ERROR_DEVICE_NOT_CONNECTED, ERROR_DEVICE_REMOVED, ERROR_DEV_NOT_EXIST,
};

}  // namespace

std::error_code LastError() { return relay::os::ErrorCodeOf(Sys().get_last_error()); }

bool MeansDeviceGone(DWORD error) {
  for (const DWORD gone : kGoneErrors)
    if (gone == error) return true;
  return false;
}

}  // namespace relay::serial::win32
