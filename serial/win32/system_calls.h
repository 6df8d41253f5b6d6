#pragma once

// Every Win32 call the port layer makes goes through this one table (see
// os/call_table.h), so that tests can watch what the layer does with a port
// (which time-outs it writes back before the handle is closed) and make a
// call fail the way a real device does (a port in use, an adapter pulled
// out). Swap it only while no port is open: the reader thread reads it on
// every read.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "os/call_table.h"

namespace relay::serial::win32 {

struct SystemCalls {
  HANDLE(WINAPI* create_file)
  (LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
   DWORD flags, HANDLE template_file);
  BOOL(WINAPI* close_handle)(HANDLE handle);
  DWORD(WINAPI* get_file_type)(HANDLE handle);
  BOOL(WINAPI* get_comm_timeouts)(HANDLE handle, LPCOMMTIMEOUTS timeouts);
  BOOL(WINAPI* set_comm_timeouts)(HANDLE handle, LPCOMMTIMEOUTS timeouts);
  BOOL(WINAPI* get_comm_state)(HANDLE handle, LPDCB dcb);
  BOOL(WINAPI* set_comm_state)(HANDLE handle, LPDCB dcb);
  BOOL(WINAPI* build_comm_dcb)(LPCSTR mode, LPDCB dcb);
  BOOL(WINAPI* setup_comm)(HANDLE handle, DWORD in_queue, DWORD out_queue);
  BOOL(WINAPI* escape_comm_function)(HANDLE handle, DWORD function);
  BOOL(WINAPI* clear_comm_error)(HANDLE handle, LPDWORD errors, LPCOMSTAT status);
  BOOL(WINAPI* read_file)(HANDLE handle, LPVOID into, DWORD count, LPDWORD got, LPOVERLAPPED);
  BOOL(WINAPI* write_file)(HANDLE handle, LPCVOID from, DWORD count, LPDWORD put, LPOVERLAPPED);
  DWORD(WINAPI* get_last_error)();
};

// The system's own calls (system_calls.cpp).
extern const SystemCalls kRealSystemCalls;

using SystemCallTable = relay::os::CallTable<SystemCalls, kRealSystemCalls>;

inline const SystemCalls& RealSystemCalls() { return SystemCallTable::Real(); }

// The calls in force, which the port layer uses.
inline const SystemCalls& Sys() { return SystemCallTable::InForce(); }

// Puts its calls in force for its lifetime, then the previous ones back.
using ScopedSystemCalls = SystemCallTable::Scoped;

}  // namespace relay::serial::win32
