#include "os/posix/file_calls.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace os {
namespace {

// open is variadic in C.
int OpenFile(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int StatusOf(const char* path, struct stat* into) { return ::stat(path, into); }

constexpr FileCalls kRealCalls{
    OpenFile, ::write, ::fsync, ::fdatasync, ::fchmod, ::close, ::rename, ::unlink, StatusOf,
};

FileCalls& InForce() {
  static FileCalls calls = kRealCalls;
  return calls;
}

}  // namespace

const FileCalls& RealFileCalls() { return kRealCalls; }

const FileCalls& Files() { return InForce(); }

ScopedFileCalls::ScopedFileCalls(const FileCalls& calls) : previous_(InForce()) {
  InForce() = calls;
}

ScopedFileCalls::~ScopedFileCalls() { InForce() = previous_; }

}  // namespace os
