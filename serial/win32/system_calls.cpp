/*
 * Lists the system's own functions by position, so their order must match the members of
 * SystemCalls one for one.
 */
#include "serial/win32/system_calls.h"

namespace relay::serial::win32 {

const SystemCalls kRealSystemCalls{
    ::CreateFileA,    ::CloseHandle,  ::GetFileType,   ::GetCommTimeouts, ::SetCommTimeouts,
    ::GetCommState,   ::SetCommState, ::BuildCommDCBA, ::SetupComm,       ::EscapeCommFunction,
    ::ClearCommError, ::ReadFile,     ::WriteFile,     ::GetLastError,
};

}  // namespace relay::serial::win32
