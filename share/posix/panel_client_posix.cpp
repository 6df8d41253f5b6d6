/*
 * Finds the socket of a panel run by this user and exchanges message lines over it. ConnectToPanel
 * turns a device into a socket path; ConnectToSocket checks the file, connects, and checks the
 * process behind it before a PosixPanelClient takes over the descriptor. SharedBoards puts the
 * recorded sockets through the same steps. A failed check or connection gives an empty result
 * without saying why.
 */
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "os/posix/retry_on_interrupt.h"
#include "os/posix/unique_fd.h"
#include "os/runtime_folder.h"
#include "share/panel_client.h"
#include "share/posix/share_place.h"
#include "share/sharing_switch.h"

namespace relay::share {
namespace {

using Clock = std::chrono::steady_clock;
using relay::os::RetryOnInterrupt;
using relay::os::UniqueFd;

// A panel that does not take a caller within this is as good as gone.
constexpr timeval kConnectLimit{2, 0};

class PosixPanelClient : public PanelClient {
 public:
  explicit PosixPanelClient(UniqueFd fd) : fd_(std::move(fd)) {}

  bool Ask(std::string_view command, std::chrono::milliseconds reply_wait) override {
    const std::string line = RequestLine(command, reply_wait);
    // Without MSG_NOSIGNAL, a panel that has closed its end would kill this process with SIGPIPE.
    // A partly sent line counts as failure.
    const ssize_t put =
        RetryOnInterrupt([&] { return send(fd_.Get(), line.data(), line.size(), MSG_NOSIGNAL); });
    return put == static_cast<ssize_t>(line.size());
  }

  std::optional<PanelMessage> Next(std::chrono::milliseconds limit) override {
    // Fixed once, so a message arriving in pieces cannot stretch the wait beyond the limit with
    // each piece.
    const Clock::time_point deadline = Clock::now() + limit;
    for (;;) {
      // Looked at before the socket, since one read can bring several messages; those left over
      // are returned even when the limit is zero.
      if (std::optional<PanelMessage> message = TakeMessage(buffer_)) return message;
      // Rounded up: 0.4 ms left becomes a 1 ms poll, where rounding down would report a time-out
      // early.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0 || !WaitReadable(static_cast<int>(left.count()))) return std::nullopt;
      char chunk[512];
      const ssize_t got =
          RetryOnInterrupt([&] { return recv(fd_.Get(), chunk, sizeof(chunk), 0); });
      if (got <= 0) return End{EndReason::kClosed};
      buffer_.append(chunk, static_cast<std::size_t>(got));
    }
  }

 private:
  bool WaitReadable(int timeout_ms) {
    pollfd fd{fd_.Get(), POLLIN, 0};
    // A hang-up also makes poll return above zero; the recv that follows then reports the end. A
    // failed poll looks like a time-out to Next.
    return RetryOnInterrupt([&] { return poll(&fd, 1, timeout_ms); }) > 0;
  }

  UniqueFd fd_;
  // Received but not yet returned; an unfinished line stays here across a time-out for the next
  // call.
  std::string buffer_;
};

// Only a socket of this user's, in a folder nobody else can write to.
bool TrustedSocketFile(const std::filesystem::path& dir, const std::filesystem::path& path) {
  if (!relay::os::IsPrivateRuntimeFolder(dir)) return false;
  struct stat st {};
  // lstat does not follow a symbolic link, so a link at this name is turned down even if it leads
  // to a socket.
  return lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == getuid();
}

// A socket left by a killed panel refuses the connection: no panel is there.
UniqueFd ConnectTo(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  // The terminating NUL must fit too: where sun_path holds 108 bytes, as on Linux, 107 characters
  // is the longest path.
  if (text.size() >= sizeof(address.sun_path)) return {};
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.Valid()) return {};
  // Set before connecting, because it bounds a connect that blocks on a full backlog as well as
  // the later send in Ask.
  setsockopt(fd.Get(), SOL_SOCKET, SO_SNDTIMEO, &kConnectLimit, sizeof(kConnectLimit));
  if (RetryOnInterrupt([&] {
        return connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address));
      }) != 0)
    return {};
  return fd;
}

// The process at the other end must be this user's too.
bool PeerIsThisUser(int fd) {
  ucred peer{};
  socklen_t size = sizeof(peer);
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == getuid();
}

// A board is known by its device numbers; one that is unplugged has none, and
// is known by the path the panel opened it by.
std::optional<std::filesystem::path> SocketFor(const std::filesystem::path& dir,
                                               const std::string& device) {
  if (const std::optional<dev_t> numbers = CharDeviceOf(device)) return SocketPath(dir, *numbers);
  return SocketRecordedFor(dir, device);
}

std::unique_ptr<PosixPanelClient> ConnectToSocket(const std::filesystem::path& dir,
                                                  const std::filesystem::path& path) {
  if (!TrustedSocketFile(dir, path)) return nullptr;
  UniqueFd fd = ConnectTo(path);
  // The file's owner shows who created the socket; only the connection can show whose process is
  // behind it.
  if (!fd.Valid() || !PeerIsThisUser(fd.Get())) return nullptr;
  return std::make_unique<PosixPanelClient>(std::move(fd));
}

}  // namespace

std::unique_ptr<PanelClient> ConnectToPanel(const std::string& device) {
  if (!SharingEnabled()) return nullptr;
  const std::filesystem::path dir = SharedBoardsDir();
  const std::optional<std::filesystem::path> path = SocketFor(dir, device);
  if (!path) return nullptr;
  return ConnectToSocket(dir, *path);
}

std::vector<std::string> SharedBoards() {
  std::vector<std::string> boards;
  if (!SharingEnabled()) return boards;
  const std::filesystem::path dir = SharedBoardsDir();
  // A record alone proves nothing, as a killed panel leaves its own behind; a board is listed only
  // if its panel accepts a connection, which is closed again at once.
  for (const auto& [socket, device] : RecordedSockets(dir))
    if (ConnectToSocket(dir, socket)) boards.push_back(device);
  return boards;
}

}  // namespace relay::share
