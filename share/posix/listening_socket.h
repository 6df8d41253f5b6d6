#pragma once

// The panel's listening socket for one board, with its lock file. The lock
// (flock) is held for as long as the socket serves: a socket file whose lock
// nobody holds was left by a panel that was killed, and is replaced.

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "os/posix/unique_fd.h"

namespace relay::share {

class ListeningSocket {
 public:
  // Listens for the device `path` names, `device`, in `dir`, creating the
  // folder where missing and refusing one that is not private. Throws
  // std::runtime_error or std::system_error, leaving nothing behind, when it
  // cannot.
  ListeningSocket(const std::filesystem::path& dir, dev_t device, const std::string& path);
  // Removes the socket, the device record and the lock file.
  ~ListeningSocket();
  ListeningSocket(const ListeningSocket&) = delete;
  ListeningSocket& operator=(const ListeningSocket&) = delete;

  int Fd() const { return socket_.Get(); }

 private:
  void TakeLock();
  void Listen();
  void RecordDevice(const std::string& path);

  const std::filesystem::path socket_path_;
  const std::filesystem::path lock_path_;
  const std::filesystem::path record_path_;
  relay::os::UniqueFd lock_;
  relay::os::UniqueFd socket_;
};

}  // namespace relay::share
