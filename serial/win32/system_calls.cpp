#include "serial/win32/system_calls.h"

namespace serial::win32 {
namespace {

const SystemCalls kRealCalls{
    ::CreateFileA,    ::CloseHandle,  ::GetFileType,   ::GetCommTimeouts, ::SetCommTimeouts,
    ::GetCommState,   ::SetCommState, ::BuildCommDCBA, ::SetupComm,       ::EscapeCommFunction,
    ::ClearCommError, ::ReadFile,     ::WriteFile,     ::GetLastError,
};

SystemCalls& InForce() {
  static SystemCalls calls = kRealCalls;
  return calls;
}

}  // namespace

const SystemCalls& RealSystemCalls() { return kRealCalls; }

const SystemCalls& Sys() { return InForce(); }

ScopedSystemCalls::ScopedSystemCalls(const SystemCalls& calls) : previous_(InForce()) {
  InForce() = calls;
}

ScopedSystemCalls::~ScopedSystemCalls() { InForce() = previous_; }

}  // namespace serial::win32
