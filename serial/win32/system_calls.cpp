/*
 * Fills the table of real Win32 calls by position, so the entries must keep the order of
 * SystemCalls' fields.
 */
#include "serial/win32/system_calls.h"

namespace serial::win32 {

const SystemCalls kRealSystemCalls{
    ::CreateFileA,    ::CloseHandle,  ::GetFileType,   ::GetCommTimeouts, ::SetCommTimeouts,
    ::GetCommState,   ::SetCommState, ::BuildCommDCBA, ::SetupComm,       ::EscapeCommFunction,
    ::ClearCommError, ::ReadFile,     ::WriteFile,     ::GetLastError,
};

}  // namespace serial::win32
