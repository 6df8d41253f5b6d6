/*
 * Answers the port layer's Win32 calls from one FakeComPort and records in it what was asked.
 * Plain function pointers carry no state, so the fakes reach the port through a file-level
 * pointer, which a ScopedFakeComPort sets for its lifetime. A failing fake leaves its error code
 * in a second shared variable, where the layer's next LastError call finds it. Nothing here locks,
 * so a test must keep two threads from using the port at once.
 */
#include "tests/serial/win32/fake_com_port.h"

#include <algorithm>
#include <cstring>

namespace relay::testing {
namespace {

// Not owned, and null outside a ScopedFakeComPort's lifetime; the fakes use it unchecked.
FakeComPort* current = nullptr;
DWORD last_error = 0;

// No fake looks at the handle it is given, so the value only has to differ from
// INVALID_HANDLE_VALUE.
const HANDLE kHandle = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(0x4242));

BOOL Fail(DWORD error) {
  last_error = error;
  return FALSE;
}

// Recorded before the outcome is decided, so a refused open shows up in calls and share_modes too.
HANDLE WINAPI CreateFile(LPCSTR name, DWORD, DWORD share, LPSECURITY_ATTRIBUTES, DWORD, DWORD,
                         HANDLE) {
  current->calls.push_back(std::string("CreateFileA ") + name);
  current->share_modes.push_back(share);
  if (current->open_error != 0) {
    last_error = current->open_error;
    return INVALID_HANDLE_VALUE;
  }
  return kHandle;
}

BOOL WINAPI Close(HANDLE) {
  current->calls.push_back("CloseHandle");
  return TRUE;
}

DWORD WINAPI FileType(HANDLE) { return current->file_type; }

BOOL WINAPI GetTimeouts(HANDLE, LPCOMMTIMEOUTS timeouts) {
  current->calls.push_back("GetCommTimeouts");
  if (!current->answers_comm_calls) return Fail(ERROR_INVALID_FUNCTION);
  *timeouts = current->timeouts;
  return TRUE;
}

// A refused write appears in calls but not in timeouts_written, and the port keeps its old
// time-outs. SetState treats the DCB the same way.
BOOL WINAPI SetTimeouts(HANDLE, LPCOMMTIMEOUTS timeouts) {
  current->calls.push_back("SetCommTimeouts");
  if (!current->answers_comm_calls) return Fail(ERROR_INVALID_FUNCTION);
  current->timeouts = *timeouts;
  current->timeouts_written.push_back(*timeouts);
  return TRUE;
}

BOOL WINAPI GetState(HANDLE, LPDCB dcb) {
  current->calls.push_back("GetCommState");
  if (!current->answers_comm_calls) return Fail(ERROR_INVALID_FUNCTION);
  *dcb = current->dcb;
  return TRUE;
}

BOOL WINAPI SetState(HANDLE, LPDCB dcb) {
  current->calls.push_back("SetCommState");
  if (!current->answers_comm_calls) return Fail(ERROR_INVALID_FUNCTION);
  current->dcb = *dcb;
  current->states_written.push_back(*dcb);
  return TRUE;
}

// The system's own parser: what it makes of the text is part of the test.
BOOL WINAPI BuildDcb(LPCSTR mode, LPDCB dcb) {
  current->calls.push_back(std::string("BuildCommDCBA ") + mode);
  return ::BuildCommDCBA(mode, dcb);
}

BOOL WINAPI Setup(HANDLE, DWORD in_queue, DWORD out_queue) {
  current->calls.push_back("SetupComm " + std::to_string(in_queue) + " " +
                           std::to_string(out_queue));
  return TRUE;
}

BOOL WINAPI Escape(HANDLE, DWORD function) {
  current->calls.push_back(function == CLRDTR   ? "EscapeCommFunction CLRDTR"
                           : function == CLRRTS ? "EscapeCommFunction CLRRTS"
                                                : "EscapeCommFunction other");
  return TRUE;
}

// Counted in status_queries, failures included, and left out of calls.
BOOL WINAPI ClearError(HANDLE, LPDWORD errors, LPCOMSTAT status) {
  ++current->status_queries;
  if (current->status_error != 0) return Fail(current->status_error);
  *errors = 0;
  *status = COMSTAT{};
  status->cbInQue = current->queued;
  status->cbOutQue = current->out_queued;
  status->fCtsHold = current->output_held ? 1 : 0;
  return TRUE;
}

// A one-off error goes first, then the lasting one, then data. With 5 bytes queued, "ab" arriving
// and 3 asked for, the caller gets "abx" and 2 bytes stay queued. An empty queue gives a
// successful read of 0 bytes at once, without waiting.
BOOL WINAPI Read(HANDLE, LPVOID into, DWORD count, LPDWORD got, LPOVERLAPPED) {
  current->reads_asked.push_back(count);
  *got = 0;
  if (!current->read_errors_ahead.empty()) {
    const DWORD error = current->read_errors_ahead.front();
    current->read_errors_ahead.erase(current->read_errors_ahead.begin());
    return Fail(error);
  }
  if (current->read_error != 0) return Fail(current->read_error);
  const DWORD taken = std::min(count, current->queued);
  std::memset(into, 'x', taken);
  const std::size_t known = std::min<std::size_t>(taken, current->arriving.size());
  std::memcpy(into, current->arriving.data(), known);
  current->arriving.erase(0, known);
  current->queued -= taken;
  *got = taken;
  return TRUE;
}

// A short write still succeeds: 10 bytes against a write_limit of 4 report 4, and only those reach
// written.
BOOL WINAPI Write(HANDLE, LPCVOID from, DWORD count, LPDWORD put, LPOVERLAPPED) {
  *put = std::min(count, current->write_limit);
  current->written.append(static_cast<const char*>(from), *put);
  return TRUE;
}

DWORD WINAPI LastError() { return last_error; }

// The order is that of SystemCalls' members. Get and set functions share a signature, so swapping
// such a pair would still compile.
const relay::serial::win32::SystemCalls kFakeCalls{
    CreateFile, Close, FileType, GetTimeouts, SetTimeouts, GetState, SetState,
    BuildDcb,   Setup, Escape,   ClearError,  Read,        Write,    LastError,
};

}  // namespace

// XON/XOFF and fAbortOnError start switched on, so that a test can tell whether found settings
// were put back.
FakeComPort::FakeComPort() {
  dcb.DCBlength = sizeof(DCB);
  dcb.BaudRate = CBR_9600;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.fBinary = TRUE;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fRtsControl = RTS_CONTROL_ENABLE;
  dcb.fOutX = TRUE;
  dcb.fInX = TRUE;
  dcb.fAbortOnError = TRUE;
}

ScopedFakeComPort::ScopedFakeComPort(FakeComPort& port) : calls_(kFakeCalls) {
  current = &port;
  last_error = 0;
}

// This body runs before calls_ is destroyed, so the fakes are still in force with no port behind
// them; a thread that uses the port has to end first.
ScopedFakeComPort::~ScopedFakeComPort() { current = nullptr; }

HANDLE FakePortHandle() { return kHandle; }

}  // namespace relay::testing
