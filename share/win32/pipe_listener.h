#pragma once

// Where a board's callers come in: one instance of its named pipe at a time
// waits for the next caller (ConnectNamedPipe, overlapped), and is handed
// over once one has connected. Every instance is this user's alone (see
// this_user.h) and takes no caller from another machine. The first is
// created with FILE_FLAG_FIRST_PIPE_INSTANCE: a pipe of the name that
// another program created first is refused, never joined, so nobody can
// stand in for the panel by creating its pipe before it.

// WIN32_LEAN_AND_MEAN and NOMINMAX come from relay_os.
#include <windows.h>

#include <string>

#include "os/win32/unique_handle.h"
#include "share/win32/this_user.h"

namespace relay::share {

class PipeListener {
 public:
  // Creates the pipe's first instance, listening; throws std::runtime_error
  // (std::system_error for a failed call) when it cannot.
  explicit PipeListener(std::wstring name);
  ~PipeListener();
  PipeListener(const PipeListener&) = delete;
  PipeListener& operator=(const PipeListener&) = delete;

  // An instance waits for a caller. A try that failed (the system out of
  // something) is tried again by Listen.
  bool Listening() const { return instance_.Valid(); }
  void Listen();
  // Manual-reset: signalled once a caller has connected, or the wait failed.
  HANDLE Connected() const { return connected_.Get(); }
  // The instance a caller has connected to; none when the wait failed. The
  // next instance is Listen's to create: the caller taken may be let go
  // first, as one too many.
  relay::os::UniqueHandle Take();

 private:
  relay::os::UniqueHandle CreateInstance(bool first);
  bool AwaitCaller();

  const std::wstring name_;
  ThisUserOnly security_;
  relay::os::UniqueHandle connected_;
  relay::os::UniqueHandle instance_;
  OVERLAPPED connect_{};
  bool waiting_ = false;  // a connect is under way on instance_
};

}  // namespace relay::share
