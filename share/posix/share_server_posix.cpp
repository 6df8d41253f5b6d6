// The panel's server for one board: a thread that waits in poll() on the
// listening socket, its callers and a wake-up pipe, so it costs nothing
// while nobody calls. Callers are taken in the order their requests came
// whole; one at a time is handed to the window's thread, and what the board
// sends from then on is passed back until that caller closes its end.

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <deque>
#include <list>
#include <system_error>
#include <thread>
#include <vector>

#include "os/posix/retry_on_interrupt.h"
#include "os/posix/unique_fd.h"
#include "share/posix/listening_socket.h"
#include "share/posix/share_place.h"
#include "share/share_messages.h"
#include "share/share_server.h"

namespace relay::share {
namespace {

using Clock = std::chrono::steady_clock;
using relay::os::UniqueFd;

// Callers connected at once, waiting or served; one more is told "busy".
constexpr std::size_t kMostCallers = 16;
// How long a caller has to send its whole request.
constexpr std::chrono::milliseconds kSilentCaller{1000};
// How long a request may wait for those before it.
constexpr std::chrono::seconds kLongestQueueWait{60};
// How long the window's thread may take to issue a command.
constexpr std::chrono::seconds kIssueGrace{5};
constexpr const char* kThreadName = "relay-share";

struct Caller {
  enum class Stage { kReading, kWaiting, kServed, kGone };
  UniqueFd fd;
  Stage stage = Stage::kReading;
  std::string line;
  RunRequest request;
  Clock::time_point deadline;
  std::uint64_t id = 0;
  bool sent = false;
};

bool SameUser(int fd) {
  ucred peer{};
  socklen_t size = sizeof(peer);
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == geteuid();
}

class PosixShareServer : public ShareServer {
 public:
  PosixShareServer(dev_t device, const std::string& path, std::shared_ptr<WindowSide> window);
  ~PosixShareServer() override;
  PosixShareServer(const PosixShareServer&) = delete;
  PosixShareServer& operator=(const PosixShareServer&) = delete;

 private:
  void Run();
  std::vector<pollfd> PollSet() const;
  int PollTimeoutMs() const;
  void DrainWakeUps();
  void AcceptCallers();
  void Readable(Caller& caller);
  void ReadRequest(Caller& caller);
  void TakeNews();
  void ServeNext();
  void ExpireDeadlines();
  bool Answer(Caller& caller, const PanelMessage& message);
  void Finish(Caller& caller, EndReason why);
  void Drop(Caller& caller);
  void CloseAll();

  ListeningSocket listener_;
  const std::shared_ptr<WindowSide> window_;
  UniqueFd wake_read_;
  UniqueFd wake_write_;
  std::atomic<bool> stop_{false};

  // The server's thread's own.
  std::list<Caller> callers_;
  std::deque<Caller*> waiting_;
  Caller* served_ = nullptr;
  std::uint64_t last_id_ = 0;

  std::thread thread_;  // last: starts once everything above exists
};

PosixShareServer::PosixShareServer(dev_t device, const std::string& path,
                                   std::shared_ptr<WindowSide> window)
    : listener_(SharedBoardsDir(), device, path), window_(std::move(window)) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
    throw std::system_error(errno, std::generic_category(), "cannot create a pipe");
  wake_read_.Reset(ends[0]);
  wake_write_.Reset(ends[1]);
  window_->SetWake([fd = ends[1]] {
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
    std::vector<pollfd> fds = PollSet();
    const int ready = poll(fds.data(), fds.size(), PollTimeoutMs());
    if (ready < 0 && errno != EINTR) break;
    if (ready < 0) continue;
    if (fds[0].revents != 0) DrainWakeUps();
    auto caller = callers_.begin();
    for (std::size_t i = 2; i < fds.size(); ++i, ++caller)
      if (fds[i].revents != 0) Readable(*caller);
    if (fds[1].revents != 0) AcceptCallers();
    TakeNews();
    ExpireDeadlines();
    callers_.remove_if([](const Caller& c) { return c.stage == Caller::Stage::kGone; });
    ServeNext();
  }
  CloseAll();
}

std::vector<pollfd> PosixShareServer::PollSet() const {
  std::vector<pollfd> fds{{wake_read_.Get(), POLLIN, 0}, {listener_.Fd(), POLLIN, 0}};
  for (const Caller& caller : callers_) fds.push_back({caller.fd.Get(), POLLIN, 0});
  return fds;
}

// Until the nearest deadline; for ever while nobody calls.
int PosixShareServer::PollTimeoutMs() const {
  if (callers_.empty()) return -1;
  Clock::time_point nearest = Clock::time_point::max();
  for (const Caller& caller : callers_) nearest = std::min(nearest, caller.deadline);
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(nearest - Clock::now());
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
    Caller& caller = callers_.emplace_back();
    caller.fd = std::move(fd);
    caller.deadline = Clock::now() + kSilentCaller;
    if (callers_.size() > kMostCallers) Finish(caller, EndReason::kBusy);
  }
}

// Once its request is whole, anything from a caller is its end: closing
// its connection is how it says it has heard enough.
void PosixShareServer::Readable(Caller& caller) {
  if (caller.stage == Caller::Stage::kReading) return ReadRequest(caller);
  if (caller.stage != Caller::Stage::kGone) Drop(caller);
}

void PosixShareServer::ReadRequest(Caller& caller) {
  char buffer[kLongestRequest + 1];
  const std::size_t room = kLongestRequest + 1 - caller.line.size();
  const ssize_t got =
      relay::os::RetryOnInterrupt([&] { return recv(caller.fd.Get(), buffer, room, 0); });
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
  if (got <= 0) return Drop(caller);
  caller.line.append(buffer, static_cast<std::size_t>(got));
  const std::size_t end = caller.line.find('\n');
  if (end == std::string::npos) {
    if (caller.line.size() > kLongestRequest) Finish(caller, EndReason::kRefused);
    return;
  }
  const std::optional<RunRequest> request =
      ParseRequest(std::string_view(caller.line).substr(0, end));
  if (!request || end + 1 != caller.line.size()) return Finish(caller, EndReason::kRefused);
  caller.request = *request;
  caller.stage = Caller::Stage::kWaiting;
  caller.deadline = Clock::now() + kLongestQueueWait;
  waiting_.push_back(&caller);
}

void PosixShareServer::ServeNext() {
  if (served_ != nullptr || waiting_.empty()) return;
  served_ = waiting_.front();
  waiting_.pop_front();
  served_->stage = Caller::Stage::kServed;
  served_->id = ++last_id_;
  served_->deadline = Clock::now() + served_->request.reply_wait + kIssueGrace;
  window_->Ask(served_->id, served_->request.command);
}

void PosixShareServer::TakeNews() {
  WindowSide::News news = window_->Take();
  if (served_ == nullptr || news.id != served_->id) return;
  Caller& caller = *served_;
  if (news.issued && !caller.sent) {
    if (*news.issued == IssueResult::kUnplugged) return Finish(caller, EndReason::kUnplugged);
    if (*news.issued == IssueResult::kClosed) return Finish(caller, EndReason::kClosed);
    caller.sent = true;
    caller.deadline = Clock::now() + caller.request.reply_wait;
    if (!Answer(caller, Sent{})) return Drop(caller);
  }
  if (!news.bytes.empty() && !Answer(caller, Bytes{std::move(news.bytes)})) Drop(caller);
}

void PosixShareServer::ExpireDeadlines() {
  const Clock::time_point now = Clock::now();
  for (Caller& caller : callers_) {
    if (caller.stage == Caller::Stage::kGone || caller.deadline > now) continue;
    if (caller.stage == Caller::Stage::kReading) Drop(caller);
    if (caller.stage == Caller::Stage::kWaiting) Finish(caller, EndReason::kBusy);
    if (caller.stage == Caller::Stage::kServed) Finish(caller, EndReason::kTimeOut);
  }
}

// Whole or not at all: a caller that does not read what little it is sent
// has gone, and must not hold up those after it.
bool PosixShareServer::Answer(Caller& caller, const PanelMessage& message) {
  const std::string line = MessageLine(message);
  const ssize_t put = relay::os::RetryOnInterrupt(
      [&] { return send(caller.fd.Get(), line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT); });
  return put == static_cast<ssize_t>(line.size());
}

void PosixShareServer::Finish(Caller& caller, EndReason why) {
  Answer(caller, End{why});
  Drop(caller);
}

void PosixShareServer::Drop(Caller& caller) {
  if (&caller == served_) {
    window_->EndRequest();
    served_ = nullptr;
  }
  std::erase(waiting_, &caller);
  caller.fd.Reset();
  caller.stage = Caller::Stage::kGone;
}

// The port is closing: every caller hears so at once, and opens it itself.
void PosixShareServer::CloseAll() {
  for (Caller& caller : callers_)
    if (caller.stage != Caller::Stage::kGone) Finish(caller, EndReason::kClosed);
  callers_.clear();
}

}  // namespace

std::unique_ptr<ShareServer> StartShareServer(const std::string& device,
                                              std::shared_ptr<WindowSide> window) {
  const std::optional<dev_t> numbers = CharDeviceOf(device);
  if (!numbers) throw std::runtime_error("not a character device");
  return std::make_unique<PosixShareServer>(*numbers, device, std::move(window));
}

}  // namespace relay::share
