#pragma once

// The project's one vocabulary for failures: std::error_code throughout.
// What the system names keeps the system's code (errno values, Win32 codes
// mapped to the same std::errc conditions); what it has no code for is named
// here, in the project's own category. Describe gives the few words a user
// reads for either, from one table.

#include <string>
#include <system_error>
#include <type_traits>

namespace relay::os {

// Causes the system has no code for.
enum class Error {
  kBadArguments = 1,  // the command line asks for nothing that can be done
  kNoPortFound,       // no serial port could be opened
  kNoReply,           // the board said nothing in time
  kContradicted,      // the board's reply says the command was not done
  kNotSent,           // the port did not take the command
  kTooFewFrames,      // fewer frames came than were asked for
  kOutputFailed,      // what was to be written could not be
  kStopped,           // a stop signal ended the work
  kUnexpected,        // an exception no layer expected
};

const std::error_category& ProjectCategory();

std::error_code make_error_code(Error error);

// The words for `why`: "no such device", "permission denied", "busy: held by
// another program", "not a serial port", ..., the same on every platform;
// the system's own message for what the table leaves out.
std::string Describe(std::error_code why);

}  // namespace relay::os

template <>
struct std::is_error_code_enum<relay::os::Error> : std::true_type {};
