#include "serial/posix/terminal_device.h"

#include <sys/sysmacros.h>

#include <string>
#include <system_error>

namespace relay::serial::posix {
namespace {

constexpr unsigned kVirtualConsoleMajor = 4;  // shared with ttyS*, from minor 64 on
constexpr unsigned kFirstSerialMinorOnMajor4 = 64;
constexpr unsigned kTtyAuxMajor = 5;  // /dev/tty, /dev/console, /dev/ptmx
constexpr unsigned kFirstPtySlaveMajor = 136;
constexpr unsigned kLastPtySlaveMajor = 143;

bool IsConsoleOrAlias(unsigned major, unsigned minor) {
  if (major == kTtyAuxMajor) return true;
  // Major 4 is split by minor: 4:1 is refused here, while 4:64 goes on to the sysfs check.
  return major == kVirtualConsoleMajor && minor < kFirstSerialMinorOnMajor4;
}

bool IsPtySlave(unsigned major) {
  return major >= kFirstPtySlaveMajor && major <= kLastPtySlaveMajor;
}

bool TtyLayerOwns(unsigned major, unsigned minor, const std::filesystem::path& sysfs) {
  const std::string entry = std::to_string(major) + ":" + std::to_string(minor);
  std::error_code error;
  const auto subsystem =
      std::filesystem::read_symlink(sysfs / "dev/char" / entry / "subsystem", error);
  // A link that is missing or cannot be read sets the error instead of throwing, and counts as no
  // terminal.
  return !error && subsystem.filename() == "tty";
}

}  // namespace

bool IsSerialTerminal(dev_t device, const std::filesystem::path& sysfs) {
  const unsigned major_number = major(device);
  const unsigned minor_number = minor(device);
  // This has to come first, since the tty subsystem owns these devices too and the sysfs check
  // would accept them.
  if (IsConsoleOrAlias(major_number, minor_number)) return false;
  return IsPtySlave(major_number) || TtyLayerOwns(major_number, minor_number, sysfs);
}

}  // namespace relay::serial::posix
