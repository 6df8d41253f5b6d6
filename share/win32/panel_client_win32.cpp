// relayctl's side of the panel's named pipe (pipe_name.h): the panel of this
// session that holds the board, whatever name either of them used for its
// COM port, and only one whose process runs as this user.

#include <system_error>

#include "os/win32/unique_handle.h"
#include "serial/port_discovery.h"
#include "share/panel_client.h"
#include "share/sharing_switch.h"
#include "share/win32/pipe_end.h"
#include "share/win32/pipe_name.h"
#include "share/win32/this_user.h"

namespace relay::share {
namespace {

using Clock = std::chrono::steady_clock;
using relay::os::UniqueHandle;

// A panel that does not take a caller, or its request, within this is as
// good as gone.
constexpr std::chrono::milliseconds kConnectLimit{2000};

class PipePanelClient : public PanelClient {
 public:
  explicit PipePanelClient(UniqueHandle pipe) : end_(std::move(pipe)) {}

  bool Ask(std::string_view command, std::chrono::milliseconds reply_wait) override {
    return end_.Write(RequestLine(command, reply_wait), kConnectLimit);
  }

  // A read not over by the limit stays under way for the next call.
  std::optional<PanelMessage> Next(std::chrono::milliseconds limit) override {
    const Clock::time_point deadline = Clock::now() + limit;
    for (;;) {
      if (std::optional<PanelMessage> message = TakeMessage(buffer_)) return message;
      if (!end_.Reading() && !end_.StartRead(PipeEnd::kLongestRead)) return End{EndReason::kClosed};
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0 || !end_.WaitRead(left)) return std::nullopt;
      const std::optional<std::string> bytes = end_.FinishRead();
      if (!bytes) return End{EndReason::kClosed};
      buffer_ += *bytes;
    }
  }

 private:
  PipeEnd end_;
  std::string buffer_;
};

// No pipe of the name: no panel serves the board. All its instances taken:
// the panel is between two callers, or has as many as it takes and tells
// the next one so once an instance is free.
UniqueHandle OpenPipe(const std::wstring& name) {
  const Clock::time_point deadline = Clock::now() + kConnectLimit;
  for (;;) {
    // Identification only: a process that the pipe's name led to by mistake
    // learns who called, and cannot act as relayctl's user.
    UniqueHandle pipe(CreateFileW(
        name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
        FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr));
    if (pipe.Valid() || GetLastError() != ERROR_PIPE_BUSY) return pipe;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return pipe;
    WaitNamedPipeW(name.c_str(), static_cast<DWORD>(left.count()));
  }
}

// The process at the other end must be this user's too.
bool ServerIsThisUser(HANDLE pipe) {
  ULONG process_id = 0;
  return GetNamedPipeServerProcessId(pipe, &process_id) && RunsAsThisUser(process_id);
}

}  // namespace

std::unique_ptr<PanelClient> ConnectToPanel(const std::string& device) {
  if (!SharingEnabled()) return nullptr;
  const std::optional<std::wstring> name = PipeNameInThisSession(device);
  if (!name) return nullptr;
  UniqueHandle pipe = OpenPipe(*name);
  if (!pipe.Valid() || !ServerIsThisUser(pipe.Get())) return nullptr;
  try {
    return std::make_unique<PipePanelClient>(std::move(pipe));
  } catch (const std::system_error&) {
    return nullptr;  // no event to wait on: as if no panel were there
  }
}

// A pipe is named after a COM port: the ports the search probes are those
// a panel can hold, present or unplugged.
std::vector<std::string> SharedBoards() {
  std::vector<std::string> boards;
  if (!SharingEnabled()) return boards;
  const auto places = relay::serial::SystemDiscoveryPlaces();
  for (const std::string& port : relay::serial::CandidatePorts(places))
    if (ConnectToPanel(port)) boards.push_back(port);
  return boards;
}

}  // namespace relay::share
