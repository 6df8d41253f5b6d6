#include "os/error.h"

#include <string_view>

namespace relay::os {
namespace {

struct Words {
  std::error_condition cause;
  std::string_view words;
};

std::error_condition Own(Error error) { return {static_cast<int>(error), ProjectCategory()}; }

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
      {Own(Error::kBadArguments), "bad arguments"},
      {Own(Error::kNoPortFound), "no serial port found that can be opened"},
      {Own(Error::kNoReply), "no reply from the board"},
      {Own(Error::kContradicted), "the board's reply says otherwise"},
      {Own(Error::kNotSent), "the port did not take the command"},
      {Own(Error::kTooFewFrames), "fewer frames than asked for"},
      {Own(Error::kOutputFailed), "cannot write the output"},
      {Own(Error::kStopped), "stopped"},
      {Own(Error::kUnexpected), "failed unexpectedly"},
  };
  for (const Words& entry : kTable)
    if (why == entry.cause) return &entry;
  return nullptr;
}

class Category : public std::error_category {
 public:
  const char* name() const noexcept override { return "relay-panel"; }
  std::string message(int value) const override {
    const Words* entry = Find({value, *this});
    return entry != nullptr ? std::string(entry->words) : "unknown failure";
  }
};

}  // namespace

const std::error_category& ProjectCategory() {
  static const Category kCategory;
  return kCategory;
}

std::error_code make_error_code(Error error) {
  return {static_cast<int>(error), ProjectCategory()};
}

std::string Describe(std::error_code why) {
  const Words* entry = Find(why);
  return entry != nullptr ? std::string(entry->words) : why.message();
}

}  // namespace relay::os
