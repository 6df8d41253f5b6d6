// The port layer over termios. Notes on how the Win32 calls map here:
// - Exclusive opening: Linux has no "no sharing" open. An advisory flock()
//   keeps out every program that asks the same (root included), and TIOCEXCL
//   makes the kernel refuse any further open (root excepted).
// - Time-outs live in the termios record (VMIN/VTIME), so saving and restoring
//   "the time-outs" means saving and restoring the whole record.
// - SetupComm's queue sizes have no equivalent: the kernel sizes a tty's
//   buffers itself and offers no call to change them, so nothing is done.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "os/posix/retry_on_interrupt.h"
#include "serial/mode_text.h"
#include "serial/port_backend.h"
#include "serial/posix/line_record_linux.h"
#include "serial/posix/system_calls.h"
#include "serial/posix/terminal_device.h"
#include "serial/posix/unique_port_fd.h"
#include "serial/serial_port.h"

namespace relay::serial {
using relay::os::RetryOnInterrupt;
namespace {

using posix::Sys;
using posix::UniquePortFd;

int Fd(PortHandle port) { return static_cast<int>(port); }

std::error_code LastError() { return {errno, std::generic_category()}; }

// Decided from the path's device numbers alone, so that no other kind of
// file or device is even opened.
std::error_code CheckNamesASerialTerminal(const std::string& device) {
  struct stat st {};
  if (Sys().stat(device.c_str(), &st) != 0) return LastError();
  if (!S_ISCHR(st.st_mode) || !posix::IsSerialTerminal(st.st_rdev))
    return std::make_error_code(std::errc::inappropriate_io_control_operation);
  return {};
}

bool IsTerminal(int fd) {
  termios settings{};
  return Sys().tcgetattr(fd, &settings) == 0;
}

// Another program's hold: its TIOCEXCL (which root's open walks past) or its flock.
bool HeldElsewhere(int fd) {
  int exclusive = 0;
  if (Sys().ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0) return true;
  return RetryOnInterrupt([&] { return Sys().flock(fd, LOCK_EX | LOCK_NB); }) != 0;
}

// Held until ClosePort: the flock taken by HeldElsewhere, and TIOCEXCL.
bool TakeExclusiveHold(int fd) { return Sys().ioctl(fd, TIOCEXCL, nullptr) == 0; }

// Exclusivity is a flag of the tty, not of our descriptor: left set, it would
// keep others out after we close while anyone else still has the device open.
// The close is not retried: Linux frees the descriptor even when close fails.
void Release(UniquePortFd fd) { GiveUpExclusiveHold(fd.Get()); }

// A terminal that nobody else holds, opened and locked but not yet marked
// exclusive; none, and why, when there is none by that name.
UniquePortFd OpenFreeTerminal(const std::string& device, std::error_code& why) {
  why = CheckNamesASerialTerminal(device);
  if (why) return UniquePortFd();
  // Non-blocking, and kept so: the open cannot hang on a port waiting for
  // carrier, and a write to a board that stopped reading cannot hang the
  // window. Reads wait in poll() instead, bounded by the read time-out.
  UniquePortFd fd(RetryOnInterrupt(
      [&] { return Sys().open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK); }));
  if (!fd.Valid()) {
    why = LastError();
    return fd;
  }
  if (!IsTerminal(fd.Get())) {
    why = std::make_error_code(std::errc::inappropriate_io_control_operation);
    return UniquePortFd();
  }
  if (HeldElsewhere(fd.Get())) {
    why = std::make_error_code(std::errc::device_or_resource_busy);
    return UniquePortFd();
  }
  return fd;
}

UniquePortFd OpenTerminal(const std::string& device, std::error_code& why) {
  UniquePortFd fd = OpenFreeTerminal(device, why);
  // On failure the exclusive flag was never set, so there is nothing to clear.
  if (fd.Valid() && !TakeExclusiveHold(fd.Get())) {
    why = LastError();
    return UniquePortFd();
  }
  return fd;
}

bool ReadTerminal(int fd, termios& settings) {
  return RetryOnInterrupt([&] { return Sys().tcgetattr(fd, &settings); }) == 0;
}

bool WriteTerminal(int fd, const termios& settings) {
  return RetryOnInterrupt([&] { return Sys().tcsetattr(fd, TCSANOW, &settings); }) == 0;
}

// Raw line: bytes pass untouched both ways; no flow control of any kind.
// Unlike cfmakeraw this keeps VMIN/VTIME (the read time-out) and the framing.
void MakeRaw(termios& settings) {
  settings.c_iflag &=
      ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
  settings.c_oflag &= ~OPOST;
  settings.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  settings.c_cflag &= ~CRTSCTS;
  settings.c_cflag |= CLOCAL | CREAD;
}

tcflag_t CharacterSize(int data_bits) {
  switch (data_bits) {
    case 5:
      return CS5;
    case 6:
      return CS6;
    case 7:
      return CS7;
    default:
      return CS8;
  }
}

tcflag_t ParityFlags(Parity parity) {
  switch (parity) {
    case Parity::kOdd:
      return PARENB | PARODD;
    case Parity::kEven:
      return PARENB;
    case Parity::kMark:
      return PARENB | PARODD | CMSPAR;
    case Parity::kSpace:
      return PARENB | CMSPAR;
    default:
      return 0;
  }
}

void SetFraming(termios& settings, const LineMode& mode) {
  settings.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
  settings.c_cflag |= CharacterSize(mode.data_bits) | ParityFlags(mode.parity);
  // With 5 data bits the UART sends 1.5 stop bits for CSTOPB.
  if (mode.stop_bits != StopBits::kOne) settings.c_cflag |= CSTOPB;
}

// The B-constant for the rates termios names; 0 for any other rate.
speed_t StandardSpeed(std::uint32_t baud) {
  static constexpr struct {
    std::uint32_t baud;
    speed_t code;
  } kSpeeds[] = {{50, B50},           {75, B75},           {110, B110},         {134, B134},
                 {150, B150},         {200, B200},         {300, B300},         {600, B600},
                 {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
                 {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
                 {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
                 {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
                 {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
                 {3500000, B3500000}, {4000000, B4000000}};
  for (const auto& speed : kSpeeds)
    if (speed.baud == baud) return speed.code;
  return 0;
}

bool WaitFor(int fd, short events, std::chrono::milliseconds limit) {
  pollfd watched{fd, events, 0};
  const int wait_ms = static_cast<int>(limit.count());
  return RetryOnInterrupt([&] { return Sys().poll(&watched, 1, wait_ms); }) > 0;
}

int BitsPerCharacter(const termios& settings) {
  static constexpr int kDataBits[] = {5, 6, 7, 8};
  const int data = kDataBits[(settings.c_cflag & CSIZE) / CS6];
  const int parity = (settings.c_cflag & PARENB) != 0 ? 1 : 0;
  const int stop = (settings.c_cflag & CSTOPB) != 0 ? 2 : 1;
  return 1 + data + parity + stop;
}

// How long the line takes to send `count` bytes at the port's speed and
// framing; zero when the port does not say.
std::chrono::milliseconds TimeOnTheLine(int fd, std::size_t count) {
  termios settings{};
  const auto speeds = linux_tty::ReadSpeeds(fd);
  if (!ReadTerminal(fd, settings) || !speeds || speeds->output == 0) return {};
  const auto bits = static_cast<std::uint64_t>(count) * BitsPerCharacter(settings);
  return std::chrono::milliseconds((bits * 1000 + speeds->output - 1) / speeds->output);
}

}  // namespace

PortHandle backend::OpenHeld(const std::string& device, std::error_code& why) {
  UniquePortFd fd = OpenTerminal(device, why);
  return fd.Valid() ? fd.Release() : kNoPort;
}

// The probe never sets the exclusive flag, so it cannot disturb a port that a
// program without locks has open (a login on a console port, say).
std::error_code backend::ProbeFree(const std::string& device) {
  std::error_code why;
  OpenFreeTerminal(device, why);
  return why;
}

void GiveUpExclusiveHold(PortHandle port) noexcept { Sys().ioctl(Fd(port), TIOCNXCL, nullptr); }

void ClosePort(PortHandle port) {
  if (port != kNoPort) Release(UniquePortFd(Fd(port)));
}

bool SaveSettings(PortHandle port, SavedPortSettings& saved) {
  return linux_tty::ReadRecord(Fd(port), saved);
}

bool RestoreSettings(PortHandle port, const SavedPortSettings& saved) {
  return linux_tty::WriteRecord(Fd(port), saved);
}

bool ApplyReadTimeout(PortHandle port) {
  termios settings{};
  if (!ReadTerminal(Fd(port), settings)) return false;
  // VTIME counts tenths of a second from the call when VMIN is 0.
  settings.c_cc[VMIN] = 0;
  settings.c_cc[VTIME] = static_cast<cc_t>(kReadTotalTimeout.count() / 100);
  return WriteTerminal(Fd(port), settings);
}

bool ApplyMode(PortHandle port, std::string_view mode_text) {
  termios settings{};
  if (!ReadTerminal(Fd(port), settings)) return false;
  MakeRaw(settings);
  const std::optional<LineMode> mode = ParseModeText(mode_text);
  if (!mode) {
    WriteTerminal(Fd(port), settings);  // raw still, at the speed it had
    return false;
  }
  SetFraming(settings, *mode);
  const speed_t standard = StandardSpeed(mode->baud);
  if (standard == 0)
    return WriteTerminal(Fd(port), settings) && linux_tty::SetAnySpeed(Fd(port), mode->baud);
  settings.c_cflag &= ~CIBAUD;  // else a custom input speed from before would linger
  cfsetspeed(&settings, standard);
  return WriteTerminal(Fd(port), settings);
}

bool HoldControlLinesInactive(PortHandle port) {
  // Linux raises both lines when a port opens; this lowers them right after.
  int lines = TIOCM_DTR | TIOCM_RTS;
  return Sys().ioctl(Fd(port), TIOCMBIC, &lines) == 0;
}

std::size_t ReadPort(PortHandle port, std::uint8_t* into, std::size_t count) {
  bool ignored = false;
  return ReadPort(port, into, count, ignored);
}

namespace {

// After a read that returned nothing, tells why: the device went away, or
// nothing had come (EAGAIN on the non-blocking descriptor).
bool DeviceGoneAfter(ssize_t got, short revents) {
  if (got == 0) return (revents & (POLLHUP | POLLERR)) != 0;
  return errno == EIO || errno == ENXIO || errno == ENODEV || errno == EBADF;
}

}  // namespace

std::size_t ReadPortNow(PortHandle port, std::uint8_t* into, std::size_t count, bool& device_gone) {
  const ssize_t got = RetryOnInterrupt([&] { return Sys().read(Fd(port), into, count); });
  if (got > 0) {
    device_gone = false;
    return static_cast<std::size_t>(got);
  }
  // A raw terminal with nothing queued reads 0 bytes or EAGAIN; only the
  // wait in ReadPort can tell a hang-up from that.
  device_gone = got < 0 && errno != EAGAIN && DeviceGoneAfter(got, 0);
  return 0;
}

// VTIME alone bounds the read on a port that took its time-outs; the poll
// bounds it also on one that refused them, so the reader always stops. Bytes
// that arrived before a hang-up are still read before it is reported.
std::size_t ReadPort(PortHandle port, std::uint8_t* into, std::size_t count, bool& device_gone) {
  device_gone = false;
  pollfd watched{Fd(port), POLLIN, 0};
  const int wait_ms = static_cast<int>(kReadTotalTimeout.count());
  if (RetryOnInterrupt([&] { return Sys().poll(&watched, 1, wait_ms); }) <= 0) return 0;
  if ((watched.revents & POLLNVAL) != 0) {
    device_gone = true;
    return 0;
  }
  const ssize_t got = RetryOnInterrupt([&] { return Sys().read(Fd(port), into, count); });
  if (got > 0) return static_cast<std::size_t>(got);
  device_gone = DeviceGoneAfter(got, watched.revents);
  return 0;
}

// A board that stops reading (or output suspended by flow control) would
// block a plain write for good, and writes run on the window's thread: give
// up once the bytes have had their time on the line and the read time-out.
// A signal can cut a write short; the rest is sent after it.
bool WritePort(PortHandle port, std::string_view bytes) {
  const int fd = Fd(port);
  const auto deadline =
      std::chrono::steady_clock::now() + TimeOnTheLine(fd, bytes.size()) + kReadTotalTimeout;
  while (!bytes.empty()) {
    const ssize_t put =
        RetryOnInterrupt([&] { return Sys().write(fd, bytes.data(), bytes.size()); });
    if (put > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(put));
      continue;
    }
    if (put < 0 && errno != EAGAIN) return false;
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !WaitFor(fd, POLLOUT, left)) return false;
  }
  return true;
}

// A terminal reports room for output only with fewer than a few hundred bytes
// waiting and space in its buffer: ample for a command.
bool LineTakesBytesNow(PortHandle port) {
  pollfd watched{Fd(port), POLLOUT, 0};
  return RetryOnInterrupt([&] { return Sys().poll(&watched, 1, 0); }) > 0 &&
         (watched.revents & POLLOUT) != 0;
}

}  // namespace relay::serial
