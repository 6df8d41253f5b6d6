// The panel's server for one board on Windows: a thread that waits on the
// events of its pipe's listening instance, of its callers' reads and of a
// wake-up, so it costs nothing while nobody calls. What is said to the
// callers, and when, is the caller queue's (share/caller_queue.h); this
// carries it over the named pipe (pipe_name.h), whose every instance is the
// user's alone, and lets in only callers whose process runs as this user.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "share/caller_queue.h"
#include "share/share_server.h"
#include "share/win32/pipe_end.h"
#include "share/win32/pipe_listener.h"
#include "share/win32/pipe_name.h"
#include "share/win32/this_user.h"

namespace relay::share {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// How soon a listening instance that could not be created is tried again.
constexpr std::chrono::milliseconds kListenRetry{1000};

class PipeCaller : public CallerLink {
 public:
  explicit PipeCaller(relay::os::UniqueHandle pipe) : end_(std::move(pipe)) {}
  PipeEnd& End() { return end_; }
  bool Send(std::string_view line) override { return end_.Write(line, 0ms); }

 private:
  PipeEnd end_;
};

// Every link of the queue is one of the server's own.
PipeEnd& EndOf(CallerLink* link) { return static_cast<PipeCaller*>(link)->End(); }

bool Signalled(HANDLE event) { return WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }

// The process at the other end must be this user's: the pipe's DACL keeps
// others out already; this is the system's word on who came in.
bool CallerIsThisUser(HANDLE pipe) {
  ULONG process_id = 0;
  return GetNamedPipeClientProcessId(pipe, &process_id) && RunsAsThisUser(process_id);
}

class PipeShareServer : public ShareServer {
 public:
  PipeShareServer(std::wstring name, std::shared_ptr<WindowSide> window);
  ~PipeShareServer() override;
  PipeShareServer(const PipeShareServer&) = delete;
  PipeShareServer& operator=(const PipeShareServer&) = delete;

 private:
  void Run();
  std::vector<HANDLE> Events(const std::vector<CallerLink*>& callers) const;
  DWORD WaitMs() const;
  void KeepReading();
  void ReadFrom(CallerLink& caller);
  void AcceptCaller();

  PipeListener listener_;
  relay::os::UniqueHandle wake_;
  std::atomic<bool> stop_{false};
  CallerQueue queue_;  // the server's thread's own

  std::thread thread_;  // last: starts once everything above exists
};

PipeShareServer::PipeShareServer(std::wstring name, std::shared_ptr<WindowSide> window)
    : listener_(std::move(name)), queue_(window) {
  const HANDLE wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);  // auto-reset
  if (wake == nullptr) throw std::runtime_error("cannot create an event");
  wake_.Reset(wake);
  window->SetWake([wake] { SetEvent(wake); });
  thread_ = std::thread([this] { Run(); });
}

PipeShareServer::~PipeShareServer() {
  stop_.store(true);
  SetEvent(wake_.Get());
  thread_.join();
}

void PipeShareServer::Run() {
  while (!stop_.load()) {
    listener_.Listen();
    KeepReading();
    queue_.Step(Clock::now());
    const std::vector<CallerLink*> callers = queue_.Links();
    const std::vector<HANDLE> events = Events(callers);
    if (WaitForMultipleObjects(static_cast<DWORD>(events.size()), events.data(), FALSE, WaitMs()) ==
        WAIT_FAILED)
      break;
    for (CallerLink* caller : callers)
      if (Signalled(EndOf(caller).ReadDone())) ReadFrom(*caller);
    if (listener_.Listening() && Signalled(listener_.Connected())) AcceptCaller();
  }
  queue_.CloseAll();
}

// At most kMostCallers reads and two more: far fewer than the
// MAXIMUM_WAIT_OBJECTS one wait takes.
std::vector<HANDLE> PipeShareServer::Events(const std::vector<CallerLink*>& callers) const {
  std::vector<HANDLE> events{wake_.Get()};
  if (listener_.Listening()) events.push_back(listener_.Connected());
  for (CallerLink* caller : callers) events.push_back(EndOf(caller).ReadDone());
  return events;
}

// Until the nearest deadline; for ever while nobody calls and the pipe listens.
DWORD PipeShareServer::WaitMs() const {
  auto wait = std::chrono::milliseconds::max();
  if (const std::optional<Clock::time_point> nearest = queue_.NextDeadline())
    wait = std::chrono::ceil<std::chrono::milliseconds>(*nearest - Clock::now());
  if (!listener_.Listening()) wait = std::min(wait, kListenRetry);
  if (wait == std::chrono::milliseconds::max()) return INFINITE;
  return static_cast<DWORD>(std::clamp<long long>(wait.count(), 0, 60000));
}

// Every caller has a read under way: of its request while it sends one,
// then of one byte, which only its end brings.
void PipeShareServer::KeepReading() {
  for (CallerLink* caller : queue_.Links()) {
    PipeEnd& end = EndOf(caller);
    if (!end.Reading() && !end.StartRead(queue_.RequestRoom(*caller))) queue_.Ended(*caller);
  }
}

void PipeShareServer::ReadFrom(CallerLink& caller) {
  const std::optional<std::string> bytes = EndOf(&caller).FinishRead();
  if (!bytes) return queue_.Ended(caller);
  queue_.Received(caller, *bytes, Clock::now());
}

// Another user's caller, or one the system cannot tell, is let go unanswered.
void PipeShareServer::AcceptCaller() {
  relay::os::UniqueHandle pipe = listener_.Take();
  if (!pipe.Valid() || !CallerIsThisUser(pipe.Get())) return;
  try {
    queue_.Add(std::make_unique<PipeCaller>(std::move(pipe)), Clock::now());
  } catch (const std::system_error&) {
    // No event for its reads: the caller is let go, and finds the panel gone.
  }
}

}  // namespace

std::unique_ptr<ShareServer> StartShareServer(const std::string& device,
                                              std::shared_ptr<WindowSide> window) {
  const std::optional<std::wstring> name = PipeNameInThisSession(device);
  if (!name) throw std::runtime_error("the system does not tell this process's session");
  return std::make_unique<PipeShareServer>(*name, std::move(window));
}

}  // namespace relay::share
