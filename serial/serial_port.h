#pragma once

// The serial port as the connection and the reader use it: a thin layer over
// the operating system's serial interface, one implementation per platform
// (posix/ and win32/), picked by the build. Every call mirrors one thing the
// connection does to its port; none of them reports why it failed, because
// the panel never tells the operator (a failed open is told apart, nothing
// else is).
//
// Principles of operation:
// - One handle names one open port. The value fits in an atomic word so the
//   reader can fetch the current one before every read.
// - The port's own settings are saved right after opening and put back before
//   closing, so that closing leaves the device as it was found.
// - Reads wait at most kReadTotalTimeout for a byte and then return with what
//   came (possibly nothing); writes wait at most as long as the bytes need on
//   the line plus that time-out.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

namespace relay::serial {

using PortHandle = std::intptr_t;
inline constexpr PortHandle kNoPort = -1;

// The one read time-out the panel uses: a read returns within it with 0 or 1
// byte. No other time-outs are set.
inline constexpr std::chrono::milliseconds kReadTotalTimeout{100};

// The port's settings record as read right after opening. Its contents belong
// to the backend (like sockaddr_storage, sized for any of them); callers only
// keep it and hand it back.
struct SavedPortSettings {
  alignas(std::max_align_t) std::array<std::byte, 128> record{};
  bool valid = false;
};

// Opens the named device for reading and writing, for this program only: a
// device that another program holds fails, and while it is open others fail.
// A name that is not a serial device (a regular file, a pipe, /dev/null, a
// console) fails as a missing device does, and is never opened. Returns kNoPort on failure.
PortHandle OpenExclusive(const std::string& device);
// The same, saying why it failed: the system's error (no such file or device,
// permission denied, ...), std::errc::device_or_resource_busy for a port that
// another program holds, std::errc::inappropriate_io_control_operation for
// what is no serial port.
PortHandle OpenExclusive(const std::string& device, std::error_code& why);

// Why OpenExclusive would fail now; empty when it would succeed. The port is
// opened and closed at once; nothing is read from it and none of its settings
// change.
std::error_code ProbeExclusive(const std::string& device);
bool CanOpenExclusive(const std::string& device);

// Releases the port (and the exclusive hold); kNoPort is ignored.
void ClosePort(PortHandle port);

// Lets others open the port again while it stays open here. Async-signal-safe.
void GiveUpExclusiveHold(PortHandle port) noexcept;

// Reads the whole settings record (line settings and time-outs) into `saved`;
// on failure `saved` is marked invalid. RestoreSettings writes a valid record
// back so the port reads back exactly as it was; an invalid one is ignored.
bool SaveSettings(PortHandle port, SavedPortSettings& saved);
// RestoreSettings is async-signal-safe.
bool RestoreSettings(PortHandle port, const SavedPortSettings& saved);

// Sets the read time-out to kReadTotalTimeout and no other time-out.
bool ApplyReadTimeout(PortHandle port);

// Applies a mode text such as "115200,N,8,1" on a raw line: no translation of
// any byte, receiver on, modem lines ignored, no flow control. A mode text that
// does not parse leaves the speed and framing as they were.
bool ApplyMode(PortHandle port, std::string_view mode_text);

// Clears DTR and RTS and keeps them inactive. Ports without modem lines (such
// as pseudo-terminals) refuse this; that is not an error worth reporting.
bool HoldControlLinesInactive(PortHandle port);

// Reads up to `count` bytes, waiting at most kReadTotalTimeout for the first.
// Returns how many came; a failed read counts as none.
std::size_t ReadPort(PortHandle port, std::uint8_t* into, std::size_t count);
// The same, telling also when the device is gone: hung up, unplugged, or the
// handle no longer valid. Bytes that came before that are returned first.
std::size_t ReadPort(PortHandle port, std::uint8_t* into, std::size_t count, bool& device_gone);

// Reads up to `count` bytes that have already arrived, without waiting for
// more: a reader that has just read a byte of a burst expects the next one to
// be there, and asking first whether it is would double its system calls.
// Returns 0 at once when nothing is there yet (the device may still be fine).
std::size_t ReadPortNow(PortHandle port, std::uint8_t* into, std::size_t count, bool& device_gone);

// Writes all the bytes; returns whether they were accepted whole. Gives up
// once the bytes have had their time on the line plus kReadTotalTimeout, so a
// board that stops reading cannot hold the caller.
bool WritePort(PortHandle port, std::string_view bytes);

// Whether the line takes more bytes right now, asked without waiting: false
// while what was written before still waits for a board that stopped reading
// (its input held by flow control, a hung adapter). A command is a few bytes,
// far less than a line with any room takes.
bool LineTakesBytesNow(PortHandle port);

}  // namespace relay::serial
