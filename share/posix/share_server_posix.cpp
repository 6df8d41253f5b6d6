// The panel's server for one board: a thread that waits in poll() on the
// listening socket, its callers and a wake-up pipe, so it costs nothing
// while nobody calls. What is said to the callers, and when, is the caller
// queue's (share/caller_queue.h); this carries it over the socket.

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>
#include <vector>

#include "os/posix/retry_on_interrupt.h"
#include "os/posix/unique_fd.h"
#include "share/caller_queue.h"
#include "share/posix/listening_socket.h"
#include "share/posix/share_place.h"
#include "share/share_server.h"

namespace relay::share {
namespace {

using Clock = std::chrono::steady_clock;
using relay::os::UniqueFd;

constexpr const char* kThreadName = "relay-share";

bool SameUser(int fd) {
  ucred peer{};
  socklen_t size = sizeof(peer);
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == geteuid();
}

class SocketCaller : public CallerLink {
 public:
  explicit SocketCaller(UniqueFd fd) : fd_(std::move(fd)) {}

  int Fd() const { return fd_.Get(); }

  bool Send(std::string_view line) override {
    const ssize_t put = relay::os::RetryOnInterrupt(
        [&] { return send(fd_.Get(), line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT); });
    return put == static_cast<ssize_t>(line.size());
  }

 private:
  UniqueFd fd_;
};

// Every link of the queue is one of the server's own.
SocketCaller& SocketOf(CallerLink* link) { return *static_cast<SocketCaller*>(link); }

class PosixShareServer : public ShareServer {
 public:
  PosixShareServer(dev_t device, const std::string& path, std::shared_ptr<WindowSide> window);
  ~PosixShareServer() override;
  PosixShareServer(const PosixShareServer&) = delete;
  PosixShareServer& operator=(const PosixShareServer&) = delete;

 private:
  void Run();
  int PollTimeoutMs() const;
  void DrainWakeUps();
  void AcceptCallers();
  void ReadFrom(CallerLink& caller);

  ListeningSocket listener_;
  UniqueFd wake_read_;
  UniqueFd wake_write_;
  std::atomic<bool> stop_{false};
  CallerQueue queue_;  // the server's thread's own

  std::thread thread_;  // last: starts once everything above exists
};

PosixShareServer::PosixShareServer(dev_t device, const std::string& path,
                                   std::shared_ptr<WindowSide> window)
    : listener_(SharedBoardsDir(), device, path), queue_(window) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
    throw std::system_error(errno, std::generic_category(), "cannot create a pipe");
  wake_read_.Reset(ends[0]);
  wake_write_.Reset(ends[1]);
  window->SetWake([fd = ends[1]] {
    const char byte = 1;
    // A full pipe is a wake-up already pending.
    [[maybe_unused]] const ssize_t put =
        relay::os::RetryOnInterrupt([&] { return write(fd, &byte, 1); });
  });
  thread_ = std::thread([this] {
    pthread_setname_np(pthread_self(), kThreadName);  // for top and the benchmark
    Run();
  });
}

PosixShareServer::~PosixShareServer() {
  stop_.store(true);
  const char byte = 1;
  [[maybe_unused]] const ssize_t put =
      relay::os::RetryOnInterrupt([&] { return write(wake_write_.Get(), &byte, 1); });
  thread_.join();
}

void PosixShareServer::Run() {
  while (!stop_.load()) {
    const std::vector<CallerLink*> callers = queue_.Links();
    std::vector<pollfd> fds{{wake_read_.Get(), POLLIN, 0}, {listener_.Fd(), POLLIN, 0}};
    for (CallerLink* caller : callers) fds.push_back({SocketOf(caller).Fd(), POLLIN, 0});
    const int ready = poll(fds.data(), fds.size(), PollTimeoutMs());
    if (ready < 0 && errno != EINTR) break;
    if (ready < 0) continue;
    if (fds[0].revents != 0) DrainWakeUps();
    for (std::size_t i = 0; i < callers.size(); ++i)
      if (fds[i + 2].revents != 0) ReadFrom(*callers[i]);
    if (fds[1].revents != 0) AcceptCallers();
    queue_.Step(Clock::now());
  }
  queue_.CloseAll();
}

// Until the nearest deadline; for ever while nobody calls.
int PosixShareServer::PollTimeoutMs() const {
  const std::optional<Clock::time_point> nearest = queue_.NextDeadline();
  if (!nearest) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*nearest - Clock::now());
  return static_cast<int>(std::clamp<long long>(left.count(), 0, 60000));
}

void PosixShareServer::DrainWakeUps() {
  char bytes[64];
  while (read(wake_read_.Get(), bytes, sizeof(bytes)) > 0) {
  }
}

// Another user's caller is let go unanswered, whatever the socket file's
// mode let through: the peer's credentials are the kernel's word.
void PosixShareServer::AcceptCallers() {
  for (;;) {
    UniqueFd fd(accept4(listener_.Fd(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (!fd.Valid()) return;
    if (!SameUser(fd.Get())) continue;
    queue_.Add(std::make_unique<SocketCaller>(std::move(fd)), Clock::now());
  }
}

void PosixShareServer::ReadFrom(CallerLink& caller) {
  char buffer[kLongestRequest + 1];
  const std::size_t room = std::max<std::size_t>(queue_.RequestRoom(caller), 1);
  const ssize_t got =
      relay::os::RetryOnInterrupt([&] { return recv(SocketOf(&caller).Fd(), buffer, room, 0); });
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
  if (got <= 0) return queue_.Ended(caller);
  queue_.Received(caller, std::string_view(buffer, static_cast<std::size_t>(got)), Clock::now());
}

}  // namespace

std::unique_ptr<ShareServer> StartShareServer(const std::string& device,
                                              std::shared_ptr<WindowSide> window) {
  const std::optional<dev_t> numbers = CharDeviceOf(device);
  if (!numbers) throw std::runtime_error("not a character device");
  return std::make_unique<PosixShareServer>(*numbers, device, std::move(window));
}

}  // namespace relay::share
