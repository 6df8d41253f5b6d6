// relayctl through a panel that holds the board: the panel's serial side and
// its share (no window: tests/window/qt has the window's), the real relayctl,
// a simulated board on a pseudo-terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <thread>

#include "share/posix/share_place.h"
#include "share/share_messages.h"
#include "sim/simulated_board.h"
#include "tests/share/request_bound_cases.h"
#include "tests/support/child_process.h"
#include "tests/support/fake_panel.h"
#include "tests/support/program_runner.h"
#include "tests/support/temporary_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using relay::testing::ChildProcess;
using relay::testing::FakePanel;
using relay::testing::ProgramOutcome;
using relay::testing::ProgramRunner;

constexpr auto kWait = 10s;  // bounds every wait; never reached when all is well

class PanelShare : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(root_ / "dev");
    root_.PrivateFolder("run");
    // The panel in this process finds its folder as relayctl does.
    setenv("XDG_RUNTIME_DIR", (root_ / "run").c_str(), 1);
    unsetenv("RELAY_PANEL_SHARE");
  }
  void TearDown() override {
    panel_.reset();
    board_.reset();
    unsetenv("RELAY_PANEL_SHARE");
  }

  // A board, linked into the test's device folder as `name`.
  std::string StartBoard(relay::sim::BoardOptions options = {},
                         const std::string& name = "ttyUSB0") {
    board_ = std::make_unique<relay::sim::SimulatedBoard>(options);
    fs::create_symlink(board_->SlavePath(), root_ / "dev" / name);
    return (root_ / "dev" / name).string();
  }
  void StartPanel() {
    panel_ = std::make_unique<FakePanel>(board_->SlavePath());
    ASSERT_TRUE(panel_->PortOpen());
    ASSERT_TRUE(panel_->Serving());
  }

  ProgramOutcome Run(const std::vector<std::string>& args) const { return relayctl_.Run(args); }
  fs::path SocketFile() const {
    struct stat st {};
    EXPECT_EQ(stat(board_->SlavePath().c_str(), &st), 0);
    return relay::share::SocketPath(root_ / "run" / "relay-panel" / "shared", st.st_rdev);
  }

  relay::testing::TemporaryFolder root_{"panel-share"};
  ProgramRunner relayctl_{RELAYCTL_PROGRAM,
                          relay::testing::SearchEnvironment(root_ / "dev", root_ / "run")};
  std::unique_ptr<relay::sim::SimulatedBoard> board_;
  std::unique_ptr<FakePanel> panel_;
};

struct CommandCase {
  relay::sim::RelayMask state;  // 8 is relay 0, 1 is relay 3
  std::vector<std::string> args;
  std::string out;  // PORT stands for the path relayctl was given
  std::string sent;
};

const CommandCase kCommands[] = {
    {0, {"on", "2"}, "2 on\n", "#R21"},
    {2, {"get", "2"}, "on\n", "#TST"},
    {9, {"status"}, "0 on\n1 off\n2 off\n3 on\n", "#TST"},
    {5,
     {"--json", "status"},
     "{\"port\": \"PORT\", \"relays\": [false, true, false, true]}\n",
     "#TST"},
    {0, {"all", "on"}, "0 on\n1 on\n2 on\n3 on\n", "#TX1"},
    {0, {"pulse", "1", "--ms", "50"}, "1 off\n", "#TST#R11#R10"},
    {15, {"cycle", "3", "--off-ms", "50"}, "3 on\n", "#TST#R30#R31"},
};

// The board is found by its device, whichever link names it.
TEST_F(PanelShare, CommandsGoThroughThePanelWithTheOutputOfAPortOfItsOwn) {
  for (const CommandCase& row : kCommands) {
    const std::string port = StartBoard({.initial_mask = row.state}, "relay-board");
    ASSERT_NO_FATAL_FAILURE(StartPanel());
    std::vector<std::string> args = {"--port", port};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const ProgramOutcome run = Run(args);
    std::string out = row.out;
    if (const auto at = out.find("PORT"); at != std::string::npos) out.replace(at, 4, port);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, out);
    EXPECT_EQ(panel_->Echoed(), row.sent);
    EXPECT_EQ(board_->Received(), row.sent);
    panel_.reset();
    board_.reset();
    fs::remove(root_ / "dev" / "relay-board");
  }
}

TEST_F(PanelShare, WithoutPortTheBoardThePanelHoldsIsUsed) {
  StartBoard();
  ASSERT_NO_FATAL_FAILURE(StartPanel());
  const ProgramOutcome run = Run({"on", "3"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "3 on\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(panel_->Echoed(), "#R31");
}

// The port the panel holds does not open for relayctl, yet its commands go
// through the panel: --all lists it so, unless sharing is turned off for
// relayctl; a port another program holds stays busy.
TEST_F(PanelShare, PortsAllListsThePanelsPortAsThroughThePanel) {
  const std::string port = StartBoard();
  ASSERT_NO_FATAL_FAILURE(StartPanel());
  relay::sim::PseudoTerminal other;
  relay::os::UniqueFd holder(::open(other.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  ASSERT_EQ(::flock(holder.Get(), LOCK_EX | LOCK_NB), 0);
  const fs::path held = root_ / "dev" / "ttyUSB1";
  fs::create_symlink(other.SlavePath(), held);
  const std::string held_line = held.string() + "\tnot usable: busy: held by another program";

  ProgramOutcome run = Run({"ports", "--all"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(run.out.starts_with(port + "\tthrough the panel\n" + held_line)) << run.out;

  run = Run({"ports", "--all", "--json"});
  EXPECT_NE(run.out.find("\"usable\": false, \"through_panel\": true"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("\"usable\": false, \"through_panel\": false"), std::string::npos)
      << run.out;

  std::vector<std::string> unshared = relayctl_.Environment();
  unshared.push_back("RELAY_PANEL_SHARE=0");
  ChildProcess child(RELAYCTL_PROGRAM, {"ports", "--all"}, unshared);
  EXPECT_TRUE(child.ReadAllOutput(kWait).starts_with(
      port + "\tnot usable: busy: held by another program (pid " + std::to_string(::getpid())));
  EXPECT_EQ(child.WaitForExit(kWait), 0);
}

// Each caller switches a relay of its own back and forth; the panel's
// operator asks for the status meanwhile.
TEST_F(PanelShare, CallersAndClicksAreServedOneAtATimeAndNoneIsLost) {
  StartBoard();
  ASSERT_NO_FATAL_FAILURE(StartPanel());
  constexpr int kCallers = 4;
  constexpr int kEach = 25;
  constexpr int kClicks = 40;
  std::vector<std::thread> callers;
  std::vector<int> failures(kCallers, 0);
  for (int caller = 0; caller < kCallers; ++caller) {
    callers.emplace_back([&, caller] {
      for (int i = 0; i < kEach; ++i) {
        const ProgramOutcome run =
            Run({"--timeout", "3000", i % 2 == 0 ? "on" : "off", std::to_string(caller)});
        if (run.status != 0) ++failures[caller];
      }
    });
  }
  for (int click = 0; click < kClicks; ++click) {
    panel_->Click("#TST");
    std::this_thread::sleep_for(10ms);
  }
  for (std::thread& caller : callers) caller.join();
  EXPECT_EQ(failures, std::vector<int>(kCallers, 0));
  ASSERT_TRUE(board_->WaitForReceived((kCallers * kEach + kClicks) * 4, kWait));
  const std::string received = board_->Received();
  std::map<char, std::string> per_relay;
  int statuses = 0;
  for (std::size_t at = 0; at < received.size(); at += 4) {
    const std::string command = received.substr(at, 4);
    ASSERT_TRUE(relay::share::FixedCommand(command))
        << "torn command at " << at << ": " << received;
    if (command == "#TST")
      ++statuses;
    else
      per_relay[command[2]] += command[3];
  }
  EXPECT_EQ(statuses, kClicks);
  for (int caller = 0; caller < kCallers; ++caller) {
    std::string expected;
    for (int i = 0; i < kEach; ++i) expected += i % 2 == 0 ? '1' : '0';
    EXPECT_EQ(per_relay[static_cast<char>('0' + caller)], expected) << "caller " << caller;
  }
  EXPECT_EQ(panel_->Echoed(), received);
}

// The socket's folder is closed to others; a caller that gets through anyway
// (here one of user nobody allowed past file modes) is still refused, by
// its credentials.
TEST_F(PanelShare, AnotherUsersCallerIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run a caller as nobody";
  StartBoard();
  ASSERT_NO_FATAL_FAILURE(StartPanel());
  ChildProcess probe(
      "/usr/bin/setpriv",
      {"--reuid=65534", "--regid=65534", "--clear-groups", "--inh-caps=+dac_override",
       "--ambient-caps=+dac_override", SHARE_PROBE, SocketFile().string(), "RUN #R21 1000"});
  const std::string out = probe.ReadAllOutput(kWait);
  EXPECT_EQ(probe.WaitForExit(kWait), 0) << probe.ReadAllErrors(1s);
  EXPECT_EQ(out, "");
  EXPECT_EQ(board_->Received(), "");
  // The same probe as the panel's own user is served.
  ChildProcess own(SHARE_PROBE, {SocketFile().string(), "RUN #R21 200"});
  EXPECT_NE(own.ReadAllOutput(kWait).find("SENT\n"), std::string::npos);
  EXPECT_EQ(board_->Received(), "#R21");
}

int ConnectTo(const fs::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// What the caller reads until the panel closes its end, within `limit`.
std::optional<std::string> ReadUntilClosed(int fd, std::chrono::milliseconds limit) {
  timeval slice{0, 100000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &slice, sizeof(slice));
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    char buffer[256];
    const ssize_t got = recv(fd, buffer, sizeof(buffer), 0);
    if (got == 0 || (got < 0 && errno == ECONNRESET)) return text;
    if (got > 0) text.append(buffer, static_cast<std::size_t>(got));
  }
  return std::nullopt;
}

// The board's own bytes of a reply taken, which this board sends as it likes.
std::string WithoutBytes(const std::string& heard) {
  std::string words;
  std::size_t start = 0;
  for (std::size_t end; (end = heard.find('\n', start)) != std::string::npos; start = end + 1)
    if (heard.compare(start, 6, "BYTES ") != 0) words += heard.substr(start, end + 1 - start);
  return words + heard.substr(start);
}

// The bound as the socket's server keeps it, which reads a request only as
// far as it may go. A part is given time to arrive on its own before the
// next, so that the server reads it so (were both read at once, the row
// would only test less).
TEST_F(PanelShare, RequestsOfAtMostTheLongestRequestAreTakenAndLongerOnesRefused) {
  StartBoard();
  ASSERT_NO_FATAL_FAILURE(StartPanel());
  for (const relay::testing::RequestBoundCase& row : relay::testing::RequestBoundCases()) {
    const int fd = ConnectTo(SocketFile());
    ASSERT_GE(fd, 0) << row.what;
    for (const std::string& part : row.parts) {
      if (&part != &row.parts.front()) std::this_thread::sleep_for(50ms);
      [[maybe_unused]] const ssize_t put = send(fd, part.data(), part.size(), MSG_NOSIGNAL);
    }
    const std::optional<std::string> heard = ReadUntilClosed(fd, kWait);
    EXPECT_EQ(heard ? WithoutBytes(*heard) : "(still open)", relay::testing::HeardFor(row))
        << row.what;
    close(fd);
  }
}

// Each misbehaving caller is refused or dropped, and the panel goes on: a
// click still reaches the board, and relayctl still gets its answer.
TEST_F(PanelShare, MisbehavingCallersAreDroppedAndThePanelGoesOn) {
  StartBoard();
  ASSERT_NO_FATAL_FAILURE(StartPanel());
  struct Case {
    const char* what;
    std::function<void(int fd)> misbehave;
  };
  const Case cases[] = {
      {"a request of 1 MiB",
       [](int fd) {
         const std::string big(1 << 20, 'R');
         fcntl(fd, F_SETFL, O_NONBLOCK);
         [[maybe_unused]] ssize_t put = send(fd, big.data(), big.size(), MSG_NOSIGNAL);
         fcntl(fd, F_SETFL, 0);
         EXPECT_EQ(ReadUntilClosed(fd, 3s), "END refused\n");
       }},
      {"half a request, then silence",
       [](int fd) {
         ASSERT_EQ(send(fd, "RUN #R2", 7, MSG_NOSIGNAL), 7);
         EXPECT_TRUE(ReadUntilClosed(fd, 5s)) << "a silent caller was not dropped";
       }},
      {"raw bytes instead of a command",
       [](int fd) {
         ASSERT_EQ(send(fd, "RUN AT\r 100\n", 12, MSG_NOSIGNAL), 12);
         EXPECT_EQ(ReadUntilClosed(fd, 3s), "END refused\n");
       }},
      {"a caller that goes mid-answer",
       [](int fd) {
         ASSERT_EQ(send(fd, "RUN #TST 5000\n", 14, MSG_NOSIGNAL), 14);
         char buffer[5];
         EXPECT_EQ(recv(fd, buffer, sizeof(buffer), MSG_WAITALL), 5);  // "SENT\n"
       }},
  };
  for (const Case& row : cases) {
    const int fd = ConnectTo(SocketFile());
    ASSERT_GE(fd, 0) << row.what;
    const std::size_t before = board_->Received().size();
    row.misbehave(fd);
    close(fd);
    panel_->Click("#R01");
    EXPECT_TRUE(board_->WaitForReceived(before + 4, kWait)) << row.what;
    const ProgramOutcome run = Run({"on", "2"});
    EXPECT_EQ(run.status, 0) << row.what << ": " << run.err;
    EXPECT_EQ(board_->Received().find("AT"), std::string::npos) << row.what;
  }
}

// Callers beyond those the panel takes at once are told it is busy.
TEST_F(PanelShare, TooManyCallersWaitingIsBusy) {
  StartBoard({.reply_delay = 3000ms});
  ASSERT_NO_FATAL_FAILURE(StartPanel());
  std::vector<int> waiting;
  for (int caller = 0; caller < 16; ++caller) {
    waiting.push_back(ConnectTo(SocketFile()));
    ASSERT_GE(waiting.back(), 0);
    ASSERT_EQ(send(waiting.back(), "RUN #TST 5000\n", 14, MSG_NOSIGNAL), 14);
  }
  const ProgramOutcome run = Run({"on", "2"});
  EXPECT_EQ(run.status, 4);
  EXPECT_NE(run.err.find("too many callers"), std::string::npos) << run.err;
  for (const int fd : waiting) close(fd);
}

TEST_F(PanelShare, AnUnpluggedBoardIsStatus1) {
  StartBoard();
  ASSERT_NO_FATAL_FAILURE(StartPanel());
  panel_->SetUnplugged(true);
  const ProgramOutcome run = Run({"on", "2"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("board unplugged"), std::string::npos) << run.err;
  EXPECT_EQ(board_->Received(), "");
}

// A caller waiting on the board when the operator closes the port hears so
// at once and opens the port itself.
TEST_F(PanelShare, AClosedPortIsOpenedByTheCallerItself) {
  const std::string port = StartBoard({.reply_delay = 1500ms});
  ASSERT_NO_FATAL_FAILURE(StartPanel());
  ChildProcess child(relayctl_, {"--timeout", "5000", "on", "2"});
  ASSERT_TRUE(board_->WaitForReceived(4, kWait));
  panel_->ClosePort();
  EXPECT_FALSE(fs::exists(SocketFile()));
  EXPECT_EQ(child.ReadAllOutput(kWait), "2 on\n");
  EXPECT_EQ(child.WaitForExit(kWait), 0) << child.ReadAllErrors(1s);
  EXPECT_EQ(board_->Received(), "#R21#R21");  // the panel's write, then its own
}

TEST_F(PanelShare, APanelKilledLeavesASocketTheNextOneReplaces) {
  StartBoard();
  {
    ChildProcess killed(SHARE_PANEL_CHILD, {board_->SlavePath()}, relayctl_.Environment());
    ASSERT_EQ(killed.ReadLine(kWait), "ready") << killed.ReadAllErrors(1s);
    killed.Signal(SIGKILL);
    killed.WaitForExit(kWait);
  }
  ASSERT_TRUE(fs::is_socket(SocketFile()));
  // A killed holder's TIOCEXCL lasts while the device stays open, and the
  // simulated board keeps its own end open for ever; a real device is free
  // once its last holder has gone. Freed as that last close would free it.
  {
    const int fd = open(board_->SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ioctl(fd, TIOCNXCL), 0);
    close(fd);
  }
  // Nobody answers there: relayctl opens the port itself.
  ProgramOutcome run = Run({"on", "1"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(board_->Received(), "#R11");
  ASSERT_NO_FATAL_FAILURE(StartPanel());
  run = Run({"off", "1"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(panel_->Echoed(), "#R10");
}

TEST_F(PanelShare, TurnedOffThePanelKeepsItsBoardAndRelayctlFindsItBusy) {
  const std::string port = StartBoard();
  setenv("RELAY_PANEL_SHARE", "0", 1);
  panel_ = std::make_unique<FakePanel>(board_->SlavePath());
  ASSERT_TRUE(panel_->PortOpen());
  EXPECT_FALSE(panel_->Serving());
  EXPECT_FALSE(fs::exists(SocketFile()));
  const ProgramOutcome run = Run({"--port", port, "on", "2"});
  EXPECT_EQ(run.status, 4) << run.err;
  EXPECT_EQ(board_->Received(), "");
}

}  // namespace
