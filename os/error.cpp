/*
 * Looks an error code up in a fixed table of causes and returns its wording, or the code's own
 * message when no entry matches.
 */
#include "os/error.h"

#include <string_view>

namespace relay::os {
namespace {

struct Words {
  // Compared as a portable condition, so a code from another category matches too if that category
  // maps it to the same cause.
  std::errc cause;
  std::string_view words;
};

// The words for every cause a user may read; nothing for the others.
const Words* Find(std::error_code why) {
  static const Words kTable[] = {
      {std::errc::no_such_file_or_directory, "no such device"},
      {std::errc::no_such_device, "no such device"},
      {std::errc::no_such_device_or_address, "no such device"},
      {std::errc::permission_denied, "permission denied"},
      {std::errc::operation_not_permitted, "permission denied"},
      {std::errc::device_or_resource_busy, "busy: held by another program"},
      {std::errc::inappropriate_io_control_operation, "not a serial port"},
      {std::errc::io_error, "input/output error: no hardware answers at this port"},
  };
  for (const Words& entry : kTable)
    if (why == entry.cause) return &entry;
  // A code without an error also ends here.
  return nullptr;
}

}  // namespace

std::string Describe(std::error_code why) {
  const Words* entry = Find(why);
  return entry != nullptr ? std::string(entry->words) : why.message();
}

}  // namespace relay::os
