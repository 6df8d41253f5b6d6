// The panel's window serving relayctl: commands from outside take the road of
// a click (the console's purple echo, the lamps following the board's reply),
// share the board with the operator's clicks, and find their way when the
// board goes or the port closes. relayctl runs as a program while the test
// lets the window's events run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <QTest>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>

#include "share/posix/share_place.h"
#include "share/share_messages.h"
#include "sim/pluggable_board.h"
#include "tests/support/child_process.h"
#include "tests/support/event_pump.h"
#include "tests/support/post_click.h"
#include "tests/support/program_runner.h"
#include "tests/window/qt/panel_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using relay::testing::ChildProcess;
using relay::testing::PostClick;
using relay::testing::ProgramOutcome;
using relay::testing::ProgramRunner;
using relay::testing::PumpEventsUntil;

constexpr auto kWait = 10s;  // bounds every wait; never reached when all is well
const QRgb kPurple = relay::ConsoleSent.rgb;

class PanelShare : public PanelFixture {
 protected:
  void SetUp() override {
    PanelFixture::SetUp();
    fs::create_directory(Root() / "run");
    fs::permissions(Root() / "run", fs::perms::owner_all, fs::perm_options::replace);
    setenv("XDG_RUNTIME_DIR", (Root() / "run").c_str(), 1);
  }

  std::vector<std::string> Environment() const {
    return relay::testing::SearchEnvironment(Root() / "dev", Root() / "run");
  }
  std::unique_ptr<ChildProcess> Start(const std::vector<std::string>& args) const {
    return std::make_unique<ChildProcess>(ProgramRunner(RELAYCTL_PROGRAM, Environment()), args);
  }
  // The window's events run until the program has ended: the panel serves it.
  static ProgramOutcome Finish(ChildProcess& child) {
    PumpEventsUntil([&] { return child.WaitForExit(0ms).has_value(); }, kWait);
    return relay::testing::Finish(child, 1s);
  }
  ProgramOutcome Run(const std::vector<std::string>& args) const { return Finish(*Start(args)); }

  // The console's purple text, all of it, in order.
  std::string PurpleText() const {
    std::string text;
    for (const auto& [run, colour] : form_->Console()->Runs())
      if (colour == kPurple) text += run.toStdString();
    return text;
  }
  fs::path SharedDir() const { return Root() / "run" / "relay-panel" / "shared"; }
  fs::path SocketOf(const std::string& device) const {
    struct stat st {};
    EXPECT_EQ(stat(device.c_str(), &st), 0) << device;
    return relay::share::SocketPath(SharedDir(), st.st_rdev);
  }
};

TEST_F(PanelShare, RelayctlsCommandsTakeTheRoadOfAClick) {
  ASSERT_NO_FATAL_FAILURE(OpenBoard("ttyUSB0"));
  // The open's own status reply first: a frame that comes while a caller
  // waits is part of that caller's answer, as on a port of its own.
  ASSERT_TRUE(PumpEventsUntil([&] { return form_->Console()->PlainText().endsWith("@TX0"); }));
  const std::string port = DevicePath("ttyUSB0");

  ProgramOutcome run = Run({"on", "2"});  // no --port: the board the panel holds
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "2 on\n");
  EXPECT_TRUE(PumpEventsUntil([&] { return Shown() == "0010"; })) << Shown();
  EXPECT_EQ(form_->RelayButton(2)->text(), "OFF");

  run = Run({"--port", port, "get", "2"});
  EXPECT_EQ(run.out, "on\n") << run.err;
  run = Run({"--port", port, "--json", "status"});
  EXPECT_EQ(run.out, "{\"port\": \"" + port + "\", \"relays\": [false, false, true, false]}\n");
  run = Run({"--port", port, "pulse", "1", "--ms", "50"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "1 off\n");

  const std::string sent = "#TST#R21#TST#TST#TST#R11#R10";
  EXPECT_EQ(Board(0).Received(), sent);
  EXPECT_TRUE(PumpEventsUntil([&] { return Shown() == "0010"; })) << Shown();
  EXPECT_EQ(PurpleText(), sent);

  form_->close();  // the window's close takes the socket with the port
  EXPECT_TRUE(fs::is_empty(SharedDir()));
}

// Four callers each switch a relay of their own back and forth 25 times
// while the operator presses "STATUS" over and over.
TEST_F(PanelShare, CallersAndClicksAreServedOneAtATimeAndNoneIsLost) {
  ASSERT_NO_FATAL_FAILURE(OpenBoard("ttyUSB0"));
  const std::string port = DevicePath("ttyUSB0");
  constexpr int kCallers = 4;
  constexpr int kEach = 25;
  std::vector<std::unique_ptr<ChildProcess>> running(kCallers);
  std::vector<int> started(kCallers, 0);
  std::vector<int> failures(kCallers, 0);
  int clicks = 0;
  auto next_click = std::chrono::steady_clock::now();
  const auto advance = [&] {
    bool all_done = true;
    for (int caller = 0; caller < kCallers; ++caller) {
      auto& child = running[caller];
      if (child) {
        const auto status = child->WaitForExit(0ms);
        if (!status) {
          all_done = false;
          continue;
        }
        if (*status != 0) ++failures[caller];
        child.reset();
      }
      if (started[caller] == kEach) continue;
      const bool on = started[caller]++ % 2 == 0;
      child =
          Start({"--port", port, "--timeout", "3000", on ? "on" : "off", std::to_string(caller)});
      all_done = false;
    }
    if (std::chrono::steady_clock::now() >= next_click) {
      PostClick(form_->StatusButton());
      ++clicks;
      next_click += 20ms;
    }
    return all_done;
  };
  ASSERT_TRUE(PumpEventsUntil(advance, 120s));
  EXPECT_EQ(failures, std::vector<int>(kCallers, 0));
  ASSERT_TRUE(PumpEventsUntil([&] { return PurpleText().size() == Board(0).Received().size(); }));

  const std::string received = Board(0).Received();
  std::map<char, std::string> per_relay;
  for (std::size_t at = 0; at < received.size(); at += 4) {
    const std::string command = received.substr(at, 4);
    ASSERT_TRUE(relay::share::FixedCommand(command)) << "torn at " << at << ": " << received;
    if (command != "#TST") per_relay[command[2]] += command[3];
  }
  for (int caller = 0; caller < kCallers; ++caller) {
    std::string expected;
    for (int i = 0; i < kEach; ++i) expected += i % 2 == 0 ? '1' : '0';
    EXPECT_EQ(per_relay[static_cast<char>('0' + caller)], expected) << "caller " << caller;
  }
  EXPECT_GT(clicks, 0);
  EXPECT_EQ(PurpleText(), received);
  EXPECT_TRUE(PumpEventsUntil([&] { return Shown() == "1111"; })) << Shown();
}

int ConnectTo(const fs::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// True once the panel has closed its end (what came before is dropped).
bool ClosedByThePanel(int fd) {
  char buffer[256];
  for (;;) {
    const ssize_t got = recv(fd, buffer, sizeof(buffer), 0);
    if (got == 0 || (got < 0 && errno == ECONNRESET)) return true;
    if (got < 0) return false;
  }
}

// A caller of 1 MiB, one that sends half a request and falls silent, and one
// that goes while its answer comes: each is dropped, and meanwhile a click
// still reaches the board at once.
TEST_F(PanelShare, MisbehavingCallersAreDroppedAndClicksStillGoOut) {
  ASSERT_NO_FATAL_FAILURE(OpenBoard("ttyUSB0"));
  ASSERT_TRUE(Board(0).WaitForReceived(4, kWait)) << "the open's own status request";
  const fs::path socket = SocketOf(DevicePath("ttyUSB0"));
  const int huge = ConnectTo(socket);
  const int silent = ConnectTo(socket);
  const int vanishing = ConnectTo(socket);
  ASSERT_GE(huge, 0);
  ASSERT_GE(silent, 0);
  ASSERT_GE(vanishing, 0);
  const std::string big(1 << 20, 'R');
  [[maybe_unused]] const ssize_t put = send(huge, big.data(), big.size(), MSG_NOSIGNAL);
  ASSERT_EQ(send(silent, "RUN #R2", 7, MSG_NOSIGNAL), 7);
  ASSERT_EQ(send(vanishing, "RUN #TST 5000\n", 14, MSG_NOSIGNAL), 14);
  const std::size_t before = Board(0).Received().size();
  ASSERT_TRUE(PumpEventsUntil([&] { return Board(0).Received().size() == before + 4; }));
  close(vanishing);  // gone before its answer

  QTest::mouseClick(form_->RelayButton(3), Qt::LeftButton);
  EXPECT_TRUE(Board(0).WaitForReceived(before + 8, 1s));
  EXPECT_TRUE(PumpEventsUntil([&] { return ClosedByThePanel(huge); }));
  EXPECT_TRUE(PumpEventsUntil([&] { return ClosedByThePanel(silent); }, 5s));
  close(huge);
  close(silent);
  const ProgramOutcome run = Run({"on", "0"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Board(0).Received().substr(before), "#TST#R31#R01");
}

TEST_F(PanelShare, WhileTheBoardIsUnpluggedACommandSaysSo) {
  relay::sim::PluggableBoard board({}, {Root() / "ports", "board", std::nullopt});
  ASSERT_NO_FATAL_FAILURE(SearchAndOpen());
  const std::string port = (Root() / "ports" / "board").string();
  board.Unplug();
  ASSERT_TRUE(PumpEventsUntil([&] { return form_->Connection().Lost(); }));
  ProgramOutcome run = Run({"--port", port, "on", "2"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("board unplugged"), std::string::npos) << run.err;

  board.Replug();
  ASSERT_TRUE(PumpEventsUntil([&] { return !form_->Connection().Lost(); }));
  run = Run({"--port", port, "on", "2"});  // shared again, under the board's new device
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(PumpEventsUntil([&] { return Shown() == "0010"; })) << Shown();
}

// A caller waiting for the board when the operator closes the port hears so
// at once and opens the port itself; the socket goes with the port.
TEST_F(PanelShare, ClosingThePortSendsWaitingCallersToThePortItself) {
  ASSERT_NO_FATAL_FAILURE(OpenBoard("ttyUSB0", {.reply_delay = 1500ms}));
  const fs::path socket = SocketOf(DevicePath("ttyUSB0"));
  ASSERT_TRUE(fs::is_socket(socket));
  ASSERT_TRUE(PumpEventsUntil([&] { return form_->Console()->PlainText().endsWith("@TX0"); }));
  auto child = Start({"--timeout", "5000", "on", "2"});
  ASSERT_TRUE(PumpEventsUntil([&] { return Board(0).Received().size() == 8; }));
  QTest::mouseClick(form_->CloseButton(), Qt::LeftButton);
  EXPECT_FALSE(fs::exists(socket));
  const ProgramOutcome run = Finish(*child);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "2 on\n");
  EXPECT_EQ(Board(0).Received(), "#TST#R21#R21");
  EXPECT_TRUE(fs::is_empty(SharedDir()));
}

TEST_F(PanelShare, APanelEndedBySignalTakesItsSocketAlong) {
  const std::string port = AddBoard("ttyUSB0");
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    ChildProcess panel(PANEL_ENDINGS_CHILD, {(Root() / "dev").string()}, Environment());
    ASSERT_EQ(panel.ReadLine(kWait), "open") << panel.ReadAllErrors(1s);
    ASSERT_TRUE(fs::is_socket(SocketOf(port)));
    panel.Signal(signal_number);
    panel.WaitForExit(kWait);
    EXPECT_TRUE(fs::is_empty(SharedDir())) << signal_number;
  }
}

TEST_F(PanelShare, APanelKilledLeavesASocketTheNextOneReplaces) {
  const std::string port = AddBoard("ttyUSB0");
  {
    ChildProcess killed(PANEL_ENDINGS_CHILD, {(Root() / "dev").string()}, Environment());
    ASSERT_EQ(killed.ReadLine(kWait), "open") << killed.ReadAllErrors(1s);
    ASSERT_TRUE(fs::is_socket(SocketOf(port)));
    ASSERT_TRUE(Board(0).WaitForReceived(4, kWait)) << "the killed panel's status request";
    killed.Signal(SIGKILL);
    killed.WaitForExit(kWait);
  }
  ASSERT_TRUE(fs::is_socket(SocketOf(port)));
  // A killed holder's TIOCEXCL lasts while the device stays open, and the
  // simulated board keeps its own end open for ever; a real device is free
  // once its last holder has gone. Freed as that last close would free it.
  {
    const int fd = open(Board(0).SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ioctl(fd, TIOCNXCL), 0);
    close(fd);
  }
  const std::size_t before = Board(0).Received().size();
  ProgramOutcome run = Run({"--port", port, "on", "1"});  // nobody answers there: its own port
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Board(0).Received().substr(before), "#R11");
  ASSERT_NO_FATAL_FAILURE(SearchAndOpen());
  run = Run({"--port", port, "off", "1"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(PurpleText().ends_with("#R10")) << PurpleText();
}

}  // namespace
