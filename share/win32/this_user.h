#pragma once

// The user this process runs as, as the system knows it: the user of a
// process's access token (TokenUser), which is what a named pipe's ends
// check of each other, and a security descriptor that lets that user in
// and nobody else.

// WIN32_LEAN_AND_MEAN and NOMINMAX come from relay_os.
#include <windows.h>

namespace relay::share {

// False also when the process is gone or its token cannot be read.
bool RunsAsThisUser(DWORD process_id);

// Security attributes whose DACL grants this process's user, alone, full
// access: not the default pipe's read access for everyone and the
// anonymous account.
class ThisUserOnly {
 public:
  // Throws std::system_error when the system does not make one.
  ThisUserOnly();
  ~ThisUserOnly();
  ThisUserOnly(const ThisUserOnly&) = delete;
  ThisUserOnly& operator=(const ThisUserOnly&) = delete;

  SECURITY_ATTRIBUTES* Attributes() { return &attributes_; }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  SECURITY_ATTRIBUTES attributes_{};
};

}  // namespace relay::share
