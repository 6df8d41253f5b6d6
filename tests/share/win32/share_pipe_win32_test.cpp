// The board shared over a named pipe: the panel's share with a window the
// test plays (its steps run at once, its board is whatever the test says it
// received), relayctl's client, and callers that speak to the pipe directly,
// as a misbehaving program might. No port is opened: the pipe is named after
// the COM port alone.
#include <aclapi.h>
#include <gtest/gtest.h>
#include <sddl.h>
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "share/board_share.h"
#include "share/caller_queue.h"
#include "share/panel_client.h"
#include "share/share_messages.h"
#include "share/sharing_switch.h"
#include "share/win32/pipe_end.h"
#include "share/win32/pipe_name.h"
#include "share/win32/this_user.h"
#include "tests/share/request_bound_cases.h"
#include "tests/support/win32/run_program.h"

namespace {

using namespace std::chrono_literals;
using relay::os::UniqueHandle;
using relay::share::BoardShare;
using relay::share::ConnectToPanel;
using relay::share::End;
using relay::share::EndReason;
using relay::share::IssueResult;
using relay::share::PanelClient;
using relay::share::PanelMessage;
using relay::share::PipeEnd;
using Clock = std::chrono::steady_clock;

constexpr auto kWait = 10s;  // bounds every wait; never reached when all is well
constexpr const char* kPort = "COM42";

std::wstring PipeOfThePort() { return *relay::share::PipeNameInThisSession(kPort); }

// A program that opens the pipe itself and says what it likes. An instance
// is free once the panel has taken the caller before.
UniqueHandle OpenThePipe() {
  const Clock::time_point deadline = Clock::now() + kWait;
  for (;;) {
    UniqueHandle pipe(CreateFileW(PipeOfThePort().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr));
    if (pipe.Valid() || GetLastError() != ERROR_PIPE_BUSY || Clock::now() > deadline) return pipe;
    WaitNamedPipeW(PipeOfThePort().c_str(), 1000);
  }
}

class RawCaller {
 public:
  RawCaller() : end_(OpenThePipe()) {}

  bool Connected() const { return end_.Pipe() != INVALID_HANDLE_VALUE; }
  HANDLE Pipe() const { return end_.Pipe(); }
  bool Send(std::string_view bytes) { return end_.Write(bytes, 2s); }

  // What it reads until the panel closes its end; nothing when it is still
  // open after `limit`.
  std::optional<std::string> ReadUntilClosed(std::chrono::milliseconds limit) {
    const Clock::time_point deadline = Clock::now() + limit;
    std::string text;
    while (Clock::now() < deadline) {
      if (!end_.Reading() && !end_.StartRead(PipeEnd::kLongestRead)) return text;
      if (!end_.WaitRead(std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now())))
        break;
      const std::optional<std::string> bytes = end_.FinishRead();
      if (!bytes) return text;
      text += *bytes;
    }
    return std::nullopt;
  }

  // The first `count` bytes it reads, within `limit`.
  std::string Read(std::size_t count, std::chrono::milliseconds limit) {
    const Clock::time_point deadline = Clock::now() + limit;
    std::string text;
    while (text.size() < count && Clock::now() < deadline) {
      if (!end_.Reading() && !end_.StartRead(count - text.size())) break;
      if (!end_.WaitRead(std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now())))
        break;
      const std::optional<std::string> bytes = end_.FinishRead();
      if (!bytes) break;
      text += *bytes;
    }
    return text;
  }

 private:
  PipeEnd end_;
};

// The next message other than bytes, within kWait.
std::optional<PanelMessage> NextWord(PanelClient& client) {
  const Clock::time_point deadline = Clock::now() + kWait;
  while (Clock::now() < deadline) {
    std::optional<PanelMessage> message = client.Next(100ms);
    if (message && !std::holds_alternative<relay::share::Bytes>(*message)) return message;
  }
  return std::nullopt;
}

bool IsEnd(const std::optional<PanelMessage>& message, EndReason why) {
  const auto* end = message ? std::get_if<End>(&*message) : nullptr;
  return end != nullptr && end->why == why;
}

class SharedPipe : public ::testing::Test {
 protected:
  void SetUp() override {
    _putenv_s(relay::share::kSharingVariable, "");
    share_ = std::make_unique<BoardShare>(
        relay::share::PanelHooks{[](std::function<void()> step) { step(); },
                                 [this](std::string_view command) {
                                   std::lock_guard lock(mutex_);
                                   issued_ += command;
                                   return IssueResult::kSent;
                                 }});
    share_->Open(kPort);
    ASSERT_TRUE(share_->Serving());
  }
  void TearDown() override { share_.reset(); }

  std::string Issued() {
    std::lock_guard lock(mutex_);
    return issued_;
  }
  void BoardSends(std::string_view bytes) {
    for (const char byte : bytes) share_->Received(static_cast<std::uint8_t>(byte));
  }
  // A caller of relayctl's that gets its turn: SENT within kWait, or false.
  bool Served(std::string_view command, std::chrono::milliseconds reply_wait) {
    const Clock::time_point deadline = Clock::now() + kWait;
    while (Clock::now() < deadline) {
      auto client = ConnectToPanel(kPort);
      if (!client || !client->Ask(command, reply_wait)) return false;
      const std::optional<PanelMessage> word = NextWord(*client);
      if (word && std::holds_alternative<relay::share::Sent>(*word)) return true;
      if (!IsEnd(word, EndReason::kBusy)) return false;
      std::this_thread::sleep_for(50ms);  // the panel is still letting others go
    }
    return false;
  }

  std::mutex mutex_;
  std::string issued_;
  std::unique_ptr<BoardShare> share_;
};

TEST_F(SharedPipe, RelayctlsRequestIsIssuedAndTheBoardsReplyComesBack) {
  auto client = ConnectToPanel("com42");  // as a person may type it
  ASSERT_NE(client, nullptr);
  ASSERT_TRUE(client->Ask("#R21", 1000ms));
  std::optional<PanelMessage> message = client->Next(kWait);
  ASSERT_TRUE(message && std::holds_alternative<relay::share::Sent>(*message));
  EXPECT_EQ(Issued(), "#R21");
  BoardSends("@R21");
  message = client->Next(kWait);
  const auto* bytes = message ? std::get_if<relay::share::Bytes>(&*message) : nullptr;
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(bytes->bytes, "@R21");
  EXPECT_TRUE(IsEnd(client->Next(kWait), EndReason::kTimeOut));
}

TEST_F(SharedPipe, TheBoardIsFoundByItsPortWhateverItsSpellingAndNoOtherIs) {
  EXPECT_NE(ConnectToPanel("\\\\.\\COM42"), nullptr);
  EXPECT_EQ(ConnectToPanel("COM43"), nullptr);
  EXPECT_EQ(relay::share::SharedBoards(), std::vector<std::string>{"\\\\.\\COM42"});
  _putenv_s(relay::share::kSharingVariable, "0");
  EXPECT_EQ(ConnectToPanel(kPort), nullptr);
  _putenv_s(relay::share::kSharingVariable, "");
}

// The bound as the pipe's server keeps it, which reads a request only as
// far as it may go. A part is given time to arrive on its own before the
// next, so that the server reads it so (were both read at once, the row
// would only test less).
TEST_F(SharedPipe, RequestsOfAtMostTheLongestRequestAreTakenAndLongerOnesRefused) {
  for (const relay::testing::RequestBoundCase& row : relay::testing::RequestBoundCases()) {
    RawCaller caller;
    ASSERT_TRUE(caller.Connected()) << row.what;
    for (const std::string& part : row.parts) {
      if (&part != &row.parts.front()) std::this_thread::sleep_for(50ms);
      caller.Send(part);  // the last part of one refused may find the pipe closed
    }
    EXPECT_EQ(caller.ReadUntilClosed(kWait), relay::testing::HeardFor(row)) << row.what;
  }
}

// Each misbehaving caller is refused or dropped, and the panel goes on.
TEST_F(SharedPipe, MisbehavingCallersAreRefusedOrDroppedAndThePanelGoesOn) {
  struct Case {
    const char* what;
    std::string sent;
    std::string heard;  // until the panel closed its end
  };
  const Case cases[] = {
      {"raw bytes instead of a command", "RUN AT\r 100\n", "END refused\n"},
      {"a command past the command set", "RUN #R41 100\n", "END refused\n"},
  };
  for (const Case& row : cases) {
    RawCaller caller;
    ASSERT_TRUE(caller.Connected()) << row.what;
    ASSERT_TRUE(caller.Send(row.sent)) << row.what;
    EXPECT_EQ(caller.ReadUntilClosed(kWait), row.heard) << row.what;
  }
  {
    RawCaller huge;
    ASSERT_TRUE(huge.Connected());
    huge.Send(std::string(1 << 20, 'R'));  // refused once 65 bytes are read: the rest waits
    EXPECT_EQ(huge.ReadUntilClosed(kWait), "END refused\n");
  }
  EXPECT_TRUE(Served("#R01", 100ms));
  EXPECT_EQ(Issued().find("AT"), std::string::npos);
}

TEST_F(SharedPipe, ACallerSilentForItsWholeTimeIsDroppedUnanswered) {
  const Clock::time_point before = Clock::now();
  RawCaller caller;
  ASSERT_TRUE(caller.Connected());
  ASSERT_TRUE(caller.Send("RUN #R2"));
  EXPECT_EQ(caller.ReadUntilClosed(kWait), "");
  EXPECT_GE(Clock::now() - before, relay::share::kSilentCaller);
}

// The first holds the board; the next fifteen wait; one more is busy.
TEST_F(SharedPipe, OnePastTheMostCallersIsBusy) {
  std::vector<std::unique_ptr<RawCaller>> callers;
  for (std::size_t i = 0; i < relay::share::kMostCallers; ++i) {
    callers.push_back(std::make_unique<RawCaller>());
    ASSERT_TRUE(callers.back()->Connected()) << i;
    ASSERT_TRUE(callers.back()->Send("RUN #TST 5000\n")) << i;
  }
  EXPECT_EQ(callers.front()->Read(5, kWait), "SENT\n");
  auto client = ConnectToPanel(kPort);
  ASSERT_NE(client, nullptr);
  client->Ask("#R21", 100ms);
  EXPECT_TRUE(IsEnd(NextWord(*client), EndReason::kBusy));
  // Those turned away leave no instance of the pipe behind.
  callers.clear();
  EXPECT_TRUE(Served("#R21", 100ms));
}

TEST_F(SharedPipe, ACallerThatStopsReadingIsDroppedAndTheNextIsServed) {
  RawCaller stuck;
  ASSERT_TRUE(stuck.Connected());
  ASSERT_TRUE(stuck.Send("RUN #TST 60000\n"));
  ASSERT_EQ(stuck.Read(5, kWait), "SENT\n");
  BoardSends(std::string(1 << 20, '@'));  // a flood the caller never reads
  EXPECT_TRUE(Served("#R11", 100ms)) << "the stuck caller kept its turn";
  EXPECT_TRUE(stuck.ReadUntilClosed(kWait)) << "the stuck caller was not dropped";
}

// The operator closes the port: every caller hears so at once, and the pipe goes.
TEST_F(SharedPipe, AtTheCloseEveryCallerHearsSoAtOnce) {
  RawCaller served;
  RawCaller waiting;
  ASSERT_TRUE(served.Connected() && waiting.Connected());
  ASSERT_TRUE(served.Send("RUN #TST 60000\n"));
  ASSERT_EQ(served.Read(5, kWait), "SENT\n");
  ASSERT_TRUE(waiting.Send("RUN #R21 60000\n"));
  const Clock::time_point before = Clock::now();
  share_->Close();
  EXPECT_LT(Clock::now() - before, 5s);  // not the 60 s they would have waited
  EXPECT_EQ(served.ReadUntilClosed(kWait), "END closed\n");
  EXPECT_EQ(waiting.ReadUntilClosed(kWait), "END closed\n");
  EXPECT_EQ(ConnectToPanel(kPort), nullptr);
}

// The pipe's DACL: one entry, which lets this process's user in, and nobody
// else, not even to read.
TEST_F(SharedPipe, ThePipeIsThisUsersAlone) {
  RawCaller caller;
  ASSERT_TRUE(caller.Connected());
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_EQ(GetSecurityInfo(caller.Pipe(), SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, &dacl, nullptr, &descriptor),
            static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_NE(dacl, nullptr);
  ASSERT_EQ(dacl->AceCount, 1u);
  void* entry = nullptr;
  ASSERT_TRUE(GetAce(dacl, 0, &entry));
  auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
  EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  const UniqueHandle owned(token);
  std::vector<BYTE> user(256);
  DWORD size = 0;
  ASSERT_TRUE(GetTokenInformation(token, TokenUser, user.data(), user.size(), &size));
  EXPECT_TRUE(EqualSid(&allowed->SidStart, reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid));
  LocalFree(descriptor);
}

// A pipe of the name that another program created first is never joined:
// the panel goes unshared.
TEST(SharedPipeName, OneCreatedFirstByAnotherProgramIsRefused) {
  _putenv_s(relay::share::kSharingVariable, "");
  const UniqueHandle squatter(CreateNamedPipeW(PipeOfThePort().c_str(), PIPE_ACCESS_DUPLEX,
                                               PIPE_TYPE_BYTE, PIPE_UNLIMITED_INSTANCES, 512, 512,
                                               0, nullptr));
  ASSERT_TRUE(squatter.Valid());
  BoardShare share({[](std::function<void()> step) { step(); },
                    [](std::string_view) { return IssueResult::kSent; }});
  share.Open(kPort);
  if (share.Serving() && relay::testing::RunningUnderWine())
    GTEST_SKIP() << "Wine creates a pipe's instance with FILE_FLAG_FIRST_PIPE_INSTANCE even "
                    "when the pipe exists already; Windows refuses it with ERROR_ACCESS_DENIED";
  EXPECT_FALSE(share.Serving());
}

TEST(SharedPipeName, ThePortIsNamedAsThePortLayerOpensIt) {
  const std::pair<const char*, const wchar_t*> cases[] = {
      {"COM7", L"\\\\.\\pipe\\relay-panel-3-COM7"},
      {"com7", L"\\\\.\\pipe\\relay-panel-3-COM7"},
      {"\\\\.\\COM7", L"\\\\.\\pipe\\relay-panel-3-COM7"},
      {"\\\\.\\com10", L"\\\\.\\pipe\\relay-panel-3-COM10"},
      {"\\\\.\\CNCA0", L"\\\\.\\pipe\\relay-panel-3-CNCA0"},
  };
  for (const auto& [device, pipe] : cases)
    EXPECT_EQ(relay::share::PipeName(device, 3), pipe) << device;
  EXPECT_NE(relay::share::PipeName("COM7", 3), relay::share::PipeName("COM7", 4));
}

// The same-user check's own word; the pipe's DACL keeps others out before it.
TEST(SharedPipeUser, OnlyThisUsersProcessesAreThisUsers) {
  EXPECT_TRUE(relay::share::RunsAsThisUser(GetCurrentProcessId()));
  EXPECT_FALSE(relay::share::RunsAsThisUser(0xFFFFFFF0));  // no such process
  if (relay::testing::RunningUnderWine())
    GTEST_SKIP() << "Wine gives every process the one token user, so a caller or a panel of "
                    "another user cannot be shown refused";
  EXPECT_FALSE(relay::share::RunsAsThisUser(4));  // the System process
}

}  // namespace
