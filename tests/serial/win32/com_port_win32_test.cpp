// The Win32 port layer on a real COM port: under Wine, one that
// scripts/test-wine.sh maps to a pseudo-terminal on which the Linux
// relay-board-sim plays the board. The environment names it:
//   RELAY_WINE_PORT  the COM port, such as COM7
//   RELAY_WINE_PTY   the pseudo-terminal behind it, as Linux names it
//   RELAY_WINE_STTY  Linux's stty, which reads that terminal's settings
// Without them every test here skips.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "relayctl/port_listing.h"
#include "serial/hand_off.h"
#include "serial/port_connection.h"
#include "serial/port_name.h"
#include "serial/serial_port.h"
#include "serial/win32/system_calls.h"
#include "tests/support/program_runner.h"
#include "tests/support/win32/run_program.h"

namespace {

using namespace std::chrono_literals;
using relay::testing::ProgramOutcome;
using relay::testing::ProgramRunner;
using relay::testing::WinePathOf;

constexpr auto kReplyLimit = 5s;
// A Windows program's standard output is a text stream: '\n' goes out as CR LF.
const std::string kLineEnd = "\r\n";

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Display steps run on the reader's thread, one at a time, under the lock
// that also guards what they collect: these tests have no window thread.
class CollectingHandOff : public relay::serial::HandOff {
 public:
  void Synchronize(const std::function<void()>& step) override {
    {
      std::lock_guard lock(mutex_);
      step();
    }
    changed_.notify_all();
  }
  void ProcessMessages() override {}
  void RunPendingSteps() override {}

  // From a display step, with the lock held.
  void Keep(std::uint8_t byte) { received_ += static_cast<char>(byte); }

  // Waits for `text` to have arrived, then forgets everything up to its end.
  bool TakeReply(const std::string& text) {
    std::unique_lock lock(mutex_);
    const bool came = changed_.wait_for(lock, kReplyLimit,
                                        [&] { return received_.find(text) != std::string::npos; });
    if (came) received_.erase(0, received_.find(text) + text.size());
    return came;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string received_;
};

class ComPort : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = Environment("RELAY_WINE_PORT");
    pty_ = Environment("RELAY_WINE_PTY");
    stty_ = Environment("RELAY_WINE_STTY");
    if (port_.empty() || pty_.empty() || stty_.empty())
      GTEST_SKIP() << "no COM port mapped to a simulated board; scripts/test-wine.sh maps one";
    device_ = relay::serial::DeviceNameOf(port_);
  }

  // The connection as the window holds it, at `baud`.
  std::unique_ptr<relay::serial::PortConnection> Connect(const std::string& baud) {
    selection_ = {device_, baud};
    auto connection = std::make_unique<relay::serial::PortConnection>(
        selection_, hand_off_, [this](std::uint8_t byte) { hand_off_.Keep(byte); });
    EXPECT_TRUE(connection->Connect()) << connection->LastOpenError().message();
    return connection;
  }

  // The terminal's settings as Linux holds them, one word each.
  std::set<std::string> LinuxSideSettings(std::string& whole) {
    const auto result = relay::testing::RunLinuxCommand(stty_ + " -a -F " + pty_);
    EXPECT_TRUE(result.started) << "Wine did not start Linux's sh";
    EXPECT_EQ(result.exit_code, 0u);
    whole = result.output;
    std::set<std::string> words;
    std::istringstream text(result.output);
    for (std::string word; text >> word;) {
      if (word.back() == ';') word.pop_back();
      words.insert(word);
    }
    return words;
  }

  std::string port_;
  std::string pty_;
  std::string stty_;
  std::string device_;
  relay::serial::PortSelection selection_;
  CollectingHandOff hand_off_;
};

TEST_F(ComPort, OpensForThisProgramAlone) {
  EXPECT_FALSE(relay::serial::ProbeExclusive(device_));
  std::error_code why;
  const relay::serial::PortHandle first = relay::serial::OpenExclusive(device_, why);
  ASSERT_NE(first, relay::serial::kNoPort) << why.message();
  const relay::serial::PortHandle second = relay::serial::OpenExclusive(device_, why);
  if (second != relay::serial::kNoPort) relay::serial::ClosePort(second);
  relay::serial::ClosePort(first);
  if (second != relay::serial::kNoPort && relay::testing::RunningUnderWine()) {
    GTEST_SKIP()
        << "Wine lets a second open of a COM port through (it checks sharing for files "
           "only); Windows's serial drivers refuse it with ERROR_ACCESS_DENIED, which "
           "the port layer reports as busy (PortLayer.OpenFailuresSayWhyInThePosixLayersWords)";
  }
  EXPECT_EQ(second, relay::serial::kNoPort);
  EXPECT_EQ(why, std::errc::device_or_resource_busy);
}

// What the board's end of the line sees: the speed, 8N1, and a raw line.
TEST_F(ComPort, LineSettingsAsLinuxSeesThem) {
  for (const std::string baud : {"9600", "115200"}) {
    SCOPED_TRACE(baud);
    auto connection = Connect(baud);
    std::string whole;
    const std::set<std::string> words = LinuxSideSettings(whole);
    EXPECT_NE(whole.find("speed " + baud + " baud;"), std::string::npos) << whole;
    for (const char* word :
         {"cs8", "-parenb", "-cstopb", "cread", "-crtscts", "-icanon", "-echo", "-isig", "-iexten",
          "-opost", "-icrnl", "-inlcr", "-igncr", "-istrip", "-ixon", "-ixoff"})
      EXPECT_EQ(words.count(word), 1u) << word << " in\n" << whole;
    connection->Disconnect();
  }
}

struct Exchange {
  const char* command;
  std::string reply;
};

// Commands as the window sends them, replies as the board gives them; the
// status reply carries the relays' mask (relay 0 in bit 3) above 0x40.
TEST_F(ComPort, StatusRequestAndRelayCommandsAreAnswered) {
  const Exchange kExchanges[] = {
      {"#TX0", "@TX0"},
      {"#TST", "@TX0"},
      {"#R01", "@R01"},
      {"#R21", "@R21"},
      {"#TST", std::string("@TS") + static_cast<char>(0x40 | 0x08 | 0x02)},
      {"#R00", "@R00"},
      {"#TX1", "@TX1"},
      {"#TST", std::string("@TS") + static_cast<char>(0x40 | 0x0F)},
      {"#TX0", "@TX0"},
  };
  auto connection = Connect("115200");
  for (const Exchange& exchange : kExchanges) {
    SCOPED_TRACE(exchange.command);
    connection->Send(exchange.command);
    EXPECT_TRUE(hand_off_.TakeReply(exchange.reply)) << "no " << exchange.reply;
  }
  connection->Disconnect();
}

// The time-outs as the port had them are what it is given back before its
// handle is closed, whatever the panel set meanwhile.
class TimeoutSpy {
 public:
  TimeoutSpy() : in_force_(Calls()) { events().clear(); }
  ~TimeoutSpy() { events().clear(); }

  static std::vector<std::string>& events() {
    static std::vector<std::string> recorded;
    return recorded;
  }

 private:
  static std::string Text(const COMMTIMEOUTS& t) {
    std::ostringstream text;
    text << t.ReadIntervalTimeout << ' ' << t.ReadTotalTimeoutMultiplier << ' '
         << t.ReadTotalTimeoutConstant << ' ' << t.WriteTotalTimeoutMultiplier << ' '
         << t.WriteTotalTimeoutConstant;
    return text.str();
  }
  static BOOL WINAPI Get(HANDLE handle, LPCOMMTIMEOUTS timeouts) {
    const BOOL done = ::GetCommTimeouts(handle, timeouts);
    if (done) events().push_back("read " + Text(*timeouts));
    return done;
  }
  static BOOL WINAPI Set(HANDLE handle, LPCOMMTIMEOUTS timeouts) {
    events().push_back("write " + Text(*timeouts));
    return ::SetCommTimeouts(handle, timeouts);
  }
  static BOOL WINAPI Close(HANDLE handle) {
    events().push_back("close");
    return ::CloseHandle(handle);
  }
  static relay::serial::win32::SystemCalls Calls() {
    relay::serial::win32::SystemCalls calls = relay::serial::win32::RealSystemCalls();
    calls.get_comm_timeouts = Get;
    calls.set_comm_timeouts = Set;
    calls.close_handle = Close;
    return calls;
  }

  relay::serial::win32::ScopedSystemCalls in_force_;
};

TEST_F(ComPort, TimeoutsAreGivenBackBeforeTheClose) {
  {
    TimeoutSpy spy;
    auto connection = Connect("115200");
    connection->Disconnect();
    const std::vector<std::string>& events = TimeoutSpy::events();
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(events[0].substr(0, 5), "read ");
    EXPECT_EQ(events[1], "write 0 0 100 0 0");
    EXPECT_EQ(events.back(), "close");
    EXPECT_EQ(events[events.size() - 2], "write " + events[0].substr(5));
  }
  // Time-outs of the port's own, not the zeros Wine starts a port with.
  const relay::serial::PortHandle port = relay::serial::OpenExclusive(device_);
  ASSERT_NE(port, relay::serial::kNoPort);
  const HANDLE handle = reinterpret_cast<HANDLE>(port);
  COMMTIMEOUTS found{10, 20, 30, 40, 50};
  ASSERT_TRUE(::SetCommTimeouts(handle, &found));
  relay::serial::SavedPortSettings saved;
  ASSERT_TRUE(relay::serial::SaveSettings(port, saved));
  ASSERT_TRUE(relay::serial::ApplyReadTimeout(port));
  COMMTIMEOUTS now{};
  ASSERT_TRUE(::GetCommTimeouts(handle, &now));
  EXPECT_EQ(now.ReadTotalTimeoutConstant, 100u);
  EXPECT_EQ(now.ReadIntervalTimeout, 0u);
  EXPECT_TRUE(relay::serial::RestoreSettings(port, saved));
  ASSERT_TRUE(::GetCommTimeouts(handle, &now));
  EXPECT_EQ(std::vector<DWORD>({now.ReadIntervalTimeout, now.ReadTotalTimeoutMultiplier,
                                now.ReadTotalTimeoutConstant, now.WriteTotalTimeoutMultiplier,
                                now.WriteTotalTimeoutConstant}),
            std::vector<DWORD>({10, 20, 30, 40, 50}));
  relay::serial::ClosePort(port);
}

TEST_F(ComPort, SearchListsExactlyTheMappedPort) {
  const auto present = relay::relayctl::ListPorts(relay::serial::SystemDiscoveryPlaces(), false);
  ASSERT_EQ(present.size(), 1u);
  EXPECT_EQ(present[0].path, device_);
  const auto all = relay::relayctl::ListPorts(relay::serial::SystemDiscoveryPlaces(), true);
  EXPECT_EQ(all.size(), 49u);
  for (const relay::relayctl::PortEntry& entry : all) {
    if (entry.path == device_) continue;
    EXPECT_FALSE(entry.usable) << entry.path;
    EXPECT_EQ(entry.reason,
              "no such device (Device Manager lists the COM ports there are, under Ports (COM & "
              "LPT))")
        << entry.path;
  }
}

// relayctl, the Windows program, on the board: the port named either way.
TEST_F(ComPort, RelayctlTakesTheShortAndTheDeviceName) {
  const ProgramRunner relayctl(WinePathOf(RELAYCTL_PROGRAM));
  const ProgramOutcome ports = relayctl.Run({"ports"});
  ASSERT_TRUE(ports.status.has_value()) << "Wine did not start " << relayctl.Program();
  EXPECT_EQ(ports.status, 0);
  EXPECT_EQ(ports.out, device_ + kLineEnd);

  EXPECT_EQ(relayctl.Run({"--port", port_, "all", "off"}).status, 0);
  const ProgramOutcome on = relayctl.Run({"--port", port_, "on", "2"});
  EXPECT_EQ(on.status, 0) << on.out;
  const ProgramOutcome status = relayctl.Run({"--port", device_, "status", "--json"});
  EXPECT_EQ(status.status, 0) << status.out;
  std::string json_device;
  for (const char c : device_) json_device += c == '\\' ? std::string("\\\\") : std::string(1, c);
  EXPECT_EQ(status.out, "{\"port\": \"" + json_device +
                            "\", \"relays\": [false, false, true, false]}" + kLineEnd);
  const ProgramOutcome off = relayctl.Run({"--port", port_, "off", "2"});
  EXPECT_EQ(off.status, 0) << off.out;
}

}  // namespace
