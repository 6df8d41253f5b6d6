#pragma once

// Every system call the port layer makes goes through this one table (see
// os/call_table.h), so that tests can make a call fail the way a real device
// does (EINTR in the middle of a read, EIO from an unplugged adapter, a close
// that reports an error) and watch what the layer does with descriptors.
// Swap it only while no port is open: the reader thread reads it on every
// read.

#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <termios.h>

#include "os/call_table.h"

namespace relay::serial::posix {

struct SystemCalls {
  int (*open)(const char* path, int flags);
  int (*close)(int fd);
  ssize_t (*read)(int fd, void* into, size_t count);
  ssize_t (*write)(int fd, const void* from, size_t count);
  int (*poll)(pollfd* fds, nfds_t count, int timeout_ms);
  int (*ioctl)(int fd, unsigned long request, void* argument);
  int (*fcntl)(int fd, int command, int argument);
  int (*flock)(int fd, int operation);
  int (*stat)(const char* path, struct stat* into);
  int (*tcgetattr)(int fd, termios* into);
  int (*tcsetattr)(int fd, int when, const termios* from);
};

// The operating system's own calls (system_calls.cpp).
extern const SystemCalls kRealSystemCalls;

using SystemCallTable = relay::os::CallTable<SystemCalls, kRealSystemCalls>;

inline const SystemCalls& RealSystemCalls() { return SystemCallTable::Real(); }

// The calls in force, which the port layer uses.
inline const SystemCalls& Sys() { return SystemCallTable::InForce(); }

// Puts its calls in force for its lifetime, then the previous ones back.
using ScopedSystemCalls = SystemCallTable::Scoped;

}  // namespace relay::serial::posix
