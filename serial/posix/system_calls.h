#pragma once

// Every system call the port layer makes goes through this one table, so
// that tests can make a call fail the way a real device does (EINTR in the
// middle of a read, EIO from an unplugged adapter, a close that reports an
// error) and watch what the layer does with descriptors, without unplugging
// anything. The table holds the real calls unless a test swaps in its own.
//
// Swap it only while no port is open: the reader thread reads it on every
// read, and a swap under it would be a data race.

#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <termios.h>

namespace serial::posix {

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

// The operating system's own calls.
const SystemCalls& RealSystemCalls();

// The calls in force, which the port layer uses.
const SystemCalls& Sys();

// Puts `calls` in force for its lifetime, then the previous ones back.
class ScopedSystemCalls {
 public:
  explicit ScopedSystemCalls(const SystemCalls& calls);
  ~ScopedSystemCalls();
  ScopedSystemCalls(const ScopedSystemCalls&) = delete;
  ScopedSystemCalls& operator=(const ScopedSystemCalls&) = delete;

 private:
  SystemCalls previous_;
};

}  // namespace serial::posix
