// The only file that sees the kernel's termios2 (see line_record_linux.h).
#include "serial/posix/line_record_linux.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cstring>

#include "os/posix/retry_on_interrupt.h"
#include "serial/posix/device_control.h"

namespace relay::serial::linux_tty {
using relay::os::RetryOnInterrupt;
namespace {

// The record is copied by its full size in both directions, so a smaller byte array would be
// overrun.
static_assert(sizeof(termios2) <= sizeof(SavedPortSettings::record));

int Control(int fd, unsigned long request, void* argument) {
  return RetryOnInterrupt([&] { return posix::DeviceControl(fd, request, argument); });
}

bool Read(int fd, termios2& record) { return Control(fd, TCGETS2, &record) == 0; }
bool Write(int fd, const termios2& record) {
  // The cast only satisfies the seam's void* parameter; TCSETS2 reads the record and does not
  // change it.
  return Control(fd, TCSETS2, const_cast<termios2*>(&record)) == 0;
}

}  // namespace

bool ReadRecord(int fd, SavedPortSettings& saved) {
  termios2 record{};
  // After a failed read the old bytes stay, but valid is false, so WriteRecord refuses them.
  saved.valid = Read(fd, record);
  if (saved.valid) std::memcpy(saved.record.data(), &record, sizeof record);
  return saved.valid;
}

bool WriteRecord(int fd, const SavedPortSettings& saved) {
  if (!saved.valid) return false;
  termios2 record{};
  std::memcpy(&record, saved.record.data(), sizeof record);
  return Write(fd, record);
}

// Reads the current record first, so that writing it back whole changes nothing but the speed.
bool SetAnySpeed(int fd, std::uint32_t baud) {
  termios2 record{};
  if (!Read(fd, record)) return false;
  // Input speed bits left at zero make the input speed follow the output's.
  record.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
  // BOTHER makes the kernel take the rate from the numeric fields, so 250000, which has no
  // B-constant, can be asked for.
  record.c_cflag |= BOTHER;
  record.c_ispeed = baud;
  record.c_ospeed = baud;
  return Write(fd, record);
}

std::optional<LineSpeeds> ReadSpeeds(int fd) {
  termios2 record{};
  if (!Read(fd, record)) return std::nullopt;
  return LineSpeeds{record.c_ispeed, record.c_ospeed};
}

}  // namespace relay::serial::linux_tty
