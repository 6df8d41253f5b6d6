#pragma once

// The system calls behind output_file.h, in one table (see call_table.h) so
// that tests can make a write find the disk full, a sync find the device gone
// or a rename fail, and see that nothing of the operator's is lost. Swap it
// only while nothing is being written: a traffic record's writer thread reads
// it.

#include <sys/stat.h>
#include <sys/types.h>

#include "os/call_table.h"

namespace relay::os {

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

// The operating system's own calls (file_calls.cpp).
extern const FileCalls kRealFileCalls;

using FileCallTable = CallTable<FileCalls, kRealFileCalls>;

inline const FileCalls& RealFileCalls() { return FileCallTable::Real(); }

// The calls in force.
inline const FileCalls& Files() { return FileCallTable::InForce(); }

// Puts its calls in force for its lifetime, then the previous ones back.
using ScopedFileCalls = FileCallTable::Scoped;

}  // namespace relay::os
