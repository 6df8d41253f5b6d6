/*
 * Binds each entry of the file-call table to the system call behind it.
 */
#include "os/posix/file_calls.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace relay::os {
namespace {

// open is variadic in C.
int OpenFile(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int StatusOf(const char* path, struct stat* into) { return ::stat(path, into); }

}  // namespace

// Matched to FileCalls by position: fsync and fdatasync swapped would still compile.
constexpr FileCalls kRealFileCalls{
    OpenFile, ::write, ::fsync, ::fdatasync, ::fchmod, ::close, ::rename, ::unlink, StatusOf,
};

}  // namespace relay::os
