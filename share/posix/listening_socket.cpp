#include "share/posix/listening_socket.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

#include "os/posix/retry_on_interrupt.h"
#include "os/runtime_folder.h"
#include "share/posix/share_place.h"

namespace relay::share {
namespace {

// Callers that have connected but not been taken yet; more are refused by
// the system until the server takes some.
constexpr int kBacklog = 8;

[[noreturn]] void ThrowErrno(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

ListeningSocket::ListeningSocket(const std::filesystem::path& dir, dev_t device,
                                 const std::string& path)
    : socket_path_(SocketPath(dir, device)),
      lock_path_(LockPath(dir, device)),
      record_path_(DeviceRecordPath(dir, device)) {
  relay::os::EnsurePrivateRuntimeFolder(dir);
  TakeLock();
  try {
    RecordDevice(path);
    Listen();
  } catch (...) {
    unlink(record_path_.c_str());
    unlink(lock_path_.c_str());
    throw;
  }
}

ListeningSocket::~ListeningSocket() {
  // Unlinked while still held: a panel that opens the same board next makes
  // its own.
  unlink(socket_path_.c_str());
  unlink(record_path_.c_str());
  unlink(lock_path_.c_str());
}

// What a killed panel left is replaced here too.
void ListeningSocket::RecordDevice(const std::string& path) {
  if (unlink(record_path_.c_str()) != 0 && errno != ENOENT)
    ThrowErrno("cannot replace " + record_path_.string());
  if (symlink(path.c_str(), record_path_.c_str()) != 0)
    ThrowErrno("cannot create " + record_path_.string());
}

void ListeningSocket::TakeLock() {
  lock_.Reset(relay::os::RetryOnInterrupt(
      [&] { return open(lock_path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600); }));
  if (!lock_.Valid()) ThrowErrno("cannot create " + lock_path_.string());
  if (relay::os::RetryOnInterrupt([&] { return flock(lock_.Get(), LOCK_EX | LOCK_NB); }) != 0)
    ThrowErrno("another panel serves this board (" + lock_path_.string() + ")");
}

// Whatever is at the socket's name now was left by a panel that no longer
// holds the lock: it is removed unread, never connected to.
void ListeningSocket::Listen() {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = socket_path_.string();
  if (path.size() >= sizeof(address.sun_path))
    throw std::runtime_error("the socket's path is too long: " + path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  if (unlink(path.c_str()) != 0 && errno != ENOENT) ThrowErrno("cannot replace " + path);
  socket_.Reset(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!socket_.Valid()) ThrowErrno("cannot create a socket");
  // The folder is closed to others already; the socket is too, from its birth.
  const mode_t old_mask = umask(0177);
  const int bound =
      bind(socket_.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address));
  const int bind_error = errno;
  umask(old_mask);
  if (bound != 0) {
    errno = bind_error;
    ThrowErrno("cannot create " + path);
  }
  if (listen(socket_.Get(), kBacklog) != 0) {
    const int listen_error = errno;
    unlink(path.c_str());
    errno = listen_error;
    ThrowErrno("cannot listen on " + path);
  }
}

}  // namespace relay::share
