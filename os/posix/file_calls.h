#pragma once

// The system calls behind output_file.h, in one table so that tests can make
// a write find the disk full, a sync find the device gone or a rename fail,
// and see that nothing of the operator's is lost. The table holds the real
// calls unless a test swaps in its own; swap it only while nothing is being
// written, since a traffic record's writer thread reads it.

#include <sys/stat.h>
#include <sys/types.h>

namespace os {

struct FileCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  ssize_t (*write)(int fd, const void* from, size_t count);
  int (*fsync)(int fd);
  int (*fdatasync)(int fd);
  int (*fchmod)(int fd, mode_t mode);
  int (*close)(int fd);
  int (*rename)(const char* from, const char* to);
  int (*unlink)(const char* path);
  int (*stat)(const char* path, struct stat* into);
};

const FileCalls& RealFileCalls();

// The calls in force.
const FileCalls& Files();

// Puts `calls` in force for its lifetime, then the previous ones back.
class ScopedFileCalls {
 public:
  explicit ScopedFileCalls(const FileCalls& calls);
  ~ScopedFileCalls();
  ScopedFileCalls(const ScopedFileCalls&) = delete;
  ScopedFileCalls& operator=(const ScopedFileCalls&) = delete;

 private:
  FileCalls previous_;
};

}  // namespace os
