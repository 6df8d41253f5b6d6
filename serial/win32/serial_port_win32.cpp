// The port layer on the Win32 serial calls. Where it differs from the POSIX
// one, and why:
// - Exclusive opening is the system's own: CreateFileA without sharing, and
//   the serial drivers allow one open of a port at a time, refusing the next
//   with ERROR_ACCESS_DENIED. Nothing is held beside the handle, so there is
//   no hold to give up before the handle goes.
// - The settings record is the port's COMMTIMEOUTS and DCB. It goes back with
//   DTR and RTS control left disabled: an enabled one written back would raise
//   its line for the moment before the close, a pulse that resets some boards.
// - The read time-out is the port's own (ReadTotalTimeoutConstant); bytes
//   already queued are read at once, so a read of many returns as soon as one
//   has come, as a POSIX read does.
// - No write time-out is set, as the line settings allow no other time-out;
//   none is needed either: without flow control the line takes the bytes at
//   its speed.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "serial/mode_text.h"
#include "serial/port_backend.h"
#include "serial/serial_port.h"
#include "serial/win32/com_name.h"
#include "serial/win32/last_error.h"
#include "serial/win32/system_calls.h"
#include "serial/win32/unique_port_handle.h"

namespace relay::serial {
namespace {

using win32::Sys;
using win32::UniquePortHandle;

// Input and output queue sizes, as the panel has always asked for them;
// drivers take them as a wish, never keeping less.
constexpr DWORD kQueueSize = 50;

// The record that SavedPortSettings holds here.
struct PortRecord {
  COMMTIMEOUTS timeouts;
  DCB dcb;
};
static_assert(sizeof(PortRecord) <= sizeof(SavedPortSettings::record));
static_assert(alignof(PortRecord) <= alignof(std::max_align_t));

HANDLE Handle(PortHandle port) { return reinterpret_cast<HANDLE>(port); }

DCB EmptyDcb() {
  DCB dcb{};
  dcb.DCBlength = sizeof(DCB);
  return dcb;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

// A name in the Win32 device namespace with nothing below it ("\\.\COM7",
// "\\.\CNCA0"), or a DOS COM name. Files, folders and pipes ("\\.\pipe\x")
// are no serial ports and are never opened: opening a pipe connects to it.
bool IsDeviceName(std::string_view name) {
  constexpr std::string_view kDevicePrefix = "\\\\.\\";
  if (!StartsWith(name, kDevicePrefix)) return win32::IsDosComName(name);
  const std::string_view device = name.substr(kDevicePrefix.size());
  return !device.empty() && device.find_first_of("\\/") == std::string_view::npos;
}

// A character device that answers the serial calls; a console, NUL or a
// printer answers the first test only.
bool IsSerialPort(HANDLE handle) {
  DCB dcb = EmptyDcb();
  return Sys().get_file_type(handle) == FILE_TYPE_CHAR && Sys().get_comm_state(handle, &dcb);
}

UniquePortHandle OpenPort(const std::string& device, std::error_code& why) {
  why.clear();
  if (!IsDeviceName(device)) {
    why = std::make_error_code(std::errc::inappropriate_io_control_operation);
    return UniquePortHandle();
  }
  UniquePortHandle port(Sys().create_file(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                          OPEN_EXISTING, 0, nullptr));
  if (!port.Valid()) {
    why = win32::LastError();
    return port;
  }
  if (!IsSerialPort(port.Get())) {
    why = std::make_error_code(std::errc::inappropriate_io_control_operation);
    return UniquePortHandle();
  }
  return port;
}

// The new form of BuildCommDCB's mode text: with the old one, "96,N,8,1"
// would mean 9600 baud, where every other rate is read as written.
std::string BuildText(const LineMode& mode) {
  static constexpr char kParity[] = {'n', 'o', 'e', 'm', 's'};
  static constexpr const char* kStopBits[] = {"1", "1.5", "2"};
  return "baud=" + std::to_string(mode.baud) + " parity=" + kParity[static_cast<int>(mode.parity)] +
         " data=" + std::to_string(mode.data_bits) +
         " stop=" + kStopBits[static_cast<int>(mode.stop_bits)];
}

// Raw line: no byte replaced or dropped, errors do not stop reads, no flow
// control of any kind, DTR and RTS held inactive.
void MakeRaw(DCB& dcb) {
  dcb.fBinary = TRUE;
  dcb.fParity = FALSE;
  dcb.fOutxCtsFlow = FALSE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDtrControl = DTR_CONTROL_DISABLE;
  dcb.fDsrSensitivity = FALSE;
  dcb.fTXContinueOnXoff = TRUE;
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  dcb.fErrorChar = FALSE;
  dcb.fNull = FALSE;
  dcb.fRtsControl = RTS_CONTROL_DISABLE;
  dcb.fAbortOnError = FALSE;
}

// The mode's speed and framing in `dcb`; unchanged when the text does not
// parse or BuildCommDCB refuses it.
bool SetFraming(DCB& dcb, std::string_view mode_text) {
  const std::optional<LineMode> mode = ParseModeText(mode_text);
  if (!mode) return false;
  DCB built = dcb;
  if (!Sys().build_comm_dcb(BuildText(*mode).c_str(), &built)) return false;
  dcb = built;
  return true;
}

// How many received bytes wait in the driver's queue; false when the port
// does not say (and, with `device_gone`, when that is because it is gone).
bool QueuedBytes(HANDLE port, DWORD& queued, bool& device_gone) {
  DWORD errors = 0;
  COMSTAT status{};
  if (Sys().clear_comm_error(port, &errors, &status)) {
    queued = status.cbInQue;
    return true;
  }
  device_gone = win32::MeansDeviceGone(Sys().get_last_error());
  return false;
}

}  // namespace

PortHandle backend::OpenHeld(const std::string& device, std::error_code& why) {
  UniquePortHandle port = OpenPort(device, why);
  return port.Valid() ? reinterpret_cast<PortHandle>(port.Release()) : kNoPort;
}

std::error_code backend::ProbeFree(const std::string& device) {
  std::error_code why;
  OpenPort(device, why);
  return why;
}

// The hold is the handle itself and goes with it (or with the process).
void GiveUpExclusiveHold(PortHandle) noexcept {}

void ClosePort(PortHandle port) {
  if (port != kNoPort) Sys().close_handle(Handle(port));
}

bool SaveSettings(PortHandle port, SavedPortSettings& saved) {
  PortRecord record{{}, EmptyDcb()};
  saved.valid = Sys().get_comm_timeouts(Handle(port), &record.timeouts) &&
                Sys().get_comm_state(Handle(port), &record.dcb);
  if (saved.valid) std::memcpy(saved.record.data(), &record, sizeof record);
  return saved.valid;
}

bool RestoreSettings(PortHandle port, const SavedPortSettings& saved) {
  if (!saved.valid) return false;
  PortRecord record;
  std::memcpy(&record, saved.record.data(), sizeof record);
  record.dcb.fDtrControl = DTR_CONTROL_DISABLE;
  record.dcb.fRtsControl = RTS_CONTROL_DISABLE;
  const bool state = Sys().set_comm_state(Handle(port), &record.dcb);
  const bool timeouts = Sys().set_comm_timeouts(Handle(port), &record.timeouts);
  return state && timeouts;
}

bool ApplyReadTimeout(PortHandle port) {
  COMMTIMEOUTS timeouts{};
  timeouts.ReadTotalTimeoutConstant = static_cast<DWORD>(kReadTotalTimeout.count());
  return Sys().set_comm_timeouts(Handle(port), &timeouts);
}

// The DCB is written twice around the queue sizes, as the panel always has:
// resizing the queues may reset a driver's state.
bool ApplyMode(PortHandle port, std::string_view mode_text) {
  DCB dcb = EmptyDcb();
  if (!Sys().get_comm_state(Handle(port), &dcb)) return false;
  const bool framed = SetFraming(dcb, mode_text);
  MakeRaw(dcb);
  const bool first = Sys().set_comm_state(Handle(port), &dcb);
  Sys().setup_comm(Handle(port), kQueueSize, kQueueSize);
  const bool second = Sys().set_comm_state(Handle(port), &dcb);
  return framed && first && second;
}

bool HoldControlLinesInactive(PortHandle port) {
  const bool dtr = Sys().escape_comm_function(Handle(port), CLRDTR);
  const bool rts = Sys().escape_comm_function(Handle(port), CLRRTS);
  return dtr && rts;
}

std::size_t ReadPort(PortHandle port, std::uint8_t* into, std::size_t count) {
  bool ignored = false;
  return ReadPort(port, into, count, ignored);
}

namespace {

// With nothing queued, one byte is asked for, which the read time-out bounds;
// asking for more would wait out the whole time-out for all of them.
std::size_t ReadQueued(HANDLE port, std::uint8_t* into, std::size_t count, DWORD queued,
                       bool& device_gone) {
  const DWORD wanted = static_cast<DWORD>(std::clamp<std::size_t>(queued, 1, count));
  DWORD got = 0;
  if (!Sys().read_file(port, into, wanted, &got, nullptr)) {
    device_gone = win32::MeansDeviceGone(Sys().get_last_error());
    return 0;
  }
  return got;
}

}  // namespace

std::size_t ReadPort(PortHandle port, std::uint8_t* into, std::size_t count, bool& device_gone) {
  device_gone = false;
  if (count == 0) return 0;
  DWORD queued = 0;
  if (!QueuedBytes(Handle(port), queued, device_gone) && device_gone) return 0;
  return ReadQueued(Handle(port), into, count, queued, device_gone);
}

// What the driver has queued is read at once, asking the queue once; with
// nothing queued the read would wait out the time-out, so none is made.
std::size_t ReadPortNow(PortHandle port, std::uint8_t* into, std::size_t count, bool& device_gone) {
  device_gone = false;
  DWORD queued = 0;
  if (count == 0 || !QueuedBytes(Handle(port), queued, device_gone) || queued == 0) return 0;
  return ReadQueued(Handle(port), into, count, queued, device_gone);
}

bool WritePort(PortHandle port, std::string_view bytes) {
  while (!bytes.empty()) {
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), MAXDWORD));
    DWORD put = 0;
    if (!Sys().write_file(Handle(port), bytes.data(), chunk, &put, nullptr) || put == 0)
      return false;
    bytes.remove_prefix(put);
  }
  return true;
}

// Output held by a modem line or XOFF, or a full output queue, would make a
// write wait.
bool LineTakesBytesNow(PortHandle port) {
  DWORD errors = 0;
  COMSTAT status{};
  if (!Sys().clear_comm_error(Handle(port), &errors, &status)) return false;
  const bool held = status.fCtsHold || status.fDsrHold || status.fRlsdHold || status.fXoffHold;
  return !held && status.cbOutQue < kQueueSize;
}

}  // namespace relay::serial
