#pragma once

// A COM port made of fake Win32 calls, put in force in place of the system's
// for the port layer's tests: what each call would find, and a record of what
// the layer did, in order.

#include <string>
#include <vector>

#include "serial/win32/system_calls.h"

namespace relay::testing {

struct FakeComPort {
  // What the port answers.
  DWORD open_error = 0;  // CreateFileA fails with it when not 0
  DWORD file_type = FILE_TYPE_CHAR;
  bool answers_comm_calls = true;
  COMMTIMEOUTS timeouts{7, 8, 9, 10, 11};
  DCB dcb{};  // set up by the constructor as a port at 9600 baud, DTR and RTS on
  DWORD queued = 0;
  DWORD out_queued = 0;                  // bytes written and not yet sent
  bool output_held = false;              // CTS low: the board holds the line
  std::string arriving;                  // the queued bytes' values, oldest first; 'x' past its end
  DWORD read_error = 0;                  // ReadFile fails with it when not 0
  std::vector<DWORD> read_errors_ahead;  // the next ReadFile calls fail with these, one each
  DWORD status_error = 0;                // ClearCommError fails with it when not 0
  DWORD write_limit = 1000;              // WriteFile takes at most this many bytes per call

  // What the layer did.
  std::vector<std::string> calls;  // "CreateFileA \\.\COM3", "SetupComm 50 50", ...
  std::vector<DWORD> share_modes;  // what every CreateFileA asked others to share
  std::vector<DCB> states_written;
  std::vector<COMMTIMEOUTS> timeouts_written;
  std::vector<DWORD> reads_asked;  // the byte count of every ReadFile
  int status_queries = 0;          // ClearCommError calls
  std::string written;

  FakeComPort();
};

// Puts `port`'s calls in force for its lifetime; one at a time.
class ScopedFakeComPort {
 public:
  explicit ScopedFakeComPort(FakeComPort& port);
  ~ScopedFakeComPort();
  ScopedFakeComPort(const ScopedFakeComPort&) = delete;
  ScopedFakeComPort& operator=(const ScopedFakeComPort&) = delete;

 private:
  relay::serial::win32::ScopedSystemCalls calls_;
};

// The port's one handle, as CreateFileA hands it out.
HANDLE FakePortHandle();

}  // namespace relay::testing
