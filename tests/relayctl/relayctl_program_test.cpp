// relayctl run as people and scripts run it, against relay-board-sim or a
// board the test plays on a pseudo-terminal; the port search is pointed at
// folders of the test's own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>

#include "sim/pseudo_terminal.h"
#include "sim/simulated_board.h"
#include "tests/support/child_process.h"
#include "tests/support/line_settings.h"
#include "tests/support/program_runner.h"
#include "tests/support/pseudo_terminal_io.h"
#include "tests/support/sanitizers.h"
#include "tests/support/temporary_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using relay::testing::ChildProcess;
using relay::testing::LineSnapshot;
using relay::testing::ProgramOutcome;
using relay::testing::ProgramRunner;
using relay::testing::ReadLine;
using relay::testing::WriteToPort;

constexpr auto kWait = 10s;  // bounds every wait; never reached when all is well

// Moves past each insertion, so a replacement that contains `from` is not replaced again. `from`
// must not be empty: an empty string is found at each position, and the loop would not end.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

class RelayctlProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(DeviceDir());
    root_.PrivateFolder("run");
  }
  void TearDown() override { sims_.clear(); }

  fs::path DeviceDir() const { return root_ / "dev"; }
  std::string PublishedPath(const std::string& name) const {
    return (root_ / "run" / "relay-panel" / "ports" / name).string();
  }
  std::vector<std::string> Environment() const {
    return relay::testing::SearchEnvironment(DeviceDir(), root_ / "run");
  }

  // relay-board-sim, published under `name` where the search finds it.
  std::string StartSim(std::vector<std::string> args, const std::string& name = "board") {
    args.insert(args.end(), {"--publish", name});
    sims_.push_back(std::make_unique<ChildProcess>(RELAY_BOARD_SIM_PROGRAM, args, Environment()));
    // The first line the simulator prints is taken as the sign that it is up. Returning earlier
    // would let relayctl search before the board is published.
    EXPECT_TRUE(sims_.back()->ReadLine(kWait).has_value()) << sims_.back()->ReadAllErrors(1s);
    return PublishedPath(name);
  }

  std::unique_ptr<ChildProcess> Start(const std::vector<std::string>& args) const {
    return std::make_unique<ChildProcess>(relayctl_, args);
  }
  ProgramOutcome Run(const std::vector<std::string>& args) const { return relayctl_.Run(args); }

  relay::testing::TemporaryFolder root_{"relayctl-program"};
  ProgramRunner relayctl_{RELAYCTL_PROGRAM, Environment()};
  std::vector<std::unique_ptr<ChildProcess>> sims_;
};

std::string Shown(const std::vector<std::string>& args) { return ::testing::PrintToString(args); }

// The mask reads from relay 0 down: "9" is 8 + 1, relays 0 and 3 on, and "5" is 4 + 1, relays 1
// and 3 on.
struct CommandCase {
  const char* state;  // the simulator's relays as a mask: 8 is relay 0, 1 is relay 3
  std::vector<std::string> args;
  std::string out;  // PORT stands for the board's path
};

const CommandCase kCommands[] = {
    {"9", {"status"}, "0 on\n1 off\n2 off\n3 on\n"},
    {"0", {"status"}, "0 off\n1 off\n2 off\n3 off\n"},
    {"0", {"on", "1"}, "1 on\n"},
    {"15", {"off", "0"}, "0 off\n"},
    {"0", {"all", "on"}, "0 on\n1 on\n2 on\n3 on\n"},
    {"15", {"all", "off"}, "0 off\n1 off\n2 off\n3 off\n"},
    {"5", {"--json", "status"}, "{\"port\": \"PORT\", \"relays\": [false, true, false, true]}\n"},
    {"0", {"on", "3", "--json"}, "{\"port\": \"PORT\", \"relays\": [null, null, null, true]}\n"},
    {"0", {"--json", "all", "on"}, "{\"port\": \"PORT\", \"relays\": [true, true, true, true]}\n"},
    {"2", {"get", "2"}, "on\n"},
    {"13", {"get", "2"}, "off\n"},
    {"0", {"get", "0"}, "off\n"},
    {"0",
     {"--json", "get", "1"},
     "{\"port\": \"PORT\", \"relays\": [false, false, false, false]}\n"},
};

// Boards answer a status with every relay off either way; relayctl reads both.
const char* const kAllOffStatusFirmwares[] = {"@TX0", "@TS@"};

TEST_F(RelayctlProgram, EveryCommandPrintsWhatTheBoardReplied) {
  for (const char* firmware : kAllOffStatusFirmwares) {
    for (const CommandCase& row : kCommands) {
      const std::string name = "board-" + std::to_string(&row - kCommands);
      const std::string port = StartSim({"--state", row.state, "--all-off-status", firmware}, name);
      std::vector<std::string> args = {"--port", port};
      args.insert(args.end(), row.args.begin(), row.args.end());
      const ProgramOutcome run = Run(args);
      EXPECT_EQ(run.status, 0) << firmware << Shown(row.args) << run.err;
      EXPECT_EQ(run.out, Replace(row.out, "PORT", port)) << firmware << Shown(row.args);
      EXPECT_EQ(run.err, "") << firmware << Shown(row.args);
      sims_.clear();
    }
  }
}

TEST_F(RelayctlProgram, PulseAndCycleEndAsAskedOnEitherFirmware) {
  for (const char* firmware : kAllOffStatusFirmwares) {
    const std::string port = StartSim({"--state", "0", "--all-off-status", firmware});
    ProgramOutcome run = Run({"--port", port, "pulse", "2", "--ms", "50"});
    EXPECT_EQ(run.status, 0) << firmware << run.err;
    EXPECT_EQ(run.out, "2 off\n") << firmware;
    EXPECT_EQ(Run({"--port", port, "get", "2"}).out, "off\n") << firmware;
    run = Run({"--port", port, "cycle", "1", "--off-ms", "50"});
    EXPECT_EQ(run.status, 0) << firmware << run.err;
    EXPECT_EQ(run.out, "1 on\n") << firmware;
    EXPECT_EQ(Run({"--port", port, "get", "1"}).out, "on\n") << firmware;
    sims_.clear();
  }
}

// The four runs talk to one simulator, which has to keep its state between them: "all on" after
// "on 1" gives four relays on, and "off 3" leaves 0, 1 and 2. With no --port, the runs also go
// through the search.
TEST_F(RelayctlProgram, SwitchesReallyChangeTheBoard) {
  StartSim({"--state", "0"});
  EXPECT_EQ(Run({"on", "1"}).status, 0);
  EXPECT_EQ(Run({"all", "on"}).status, 0);
  EXPECT_EQ(Run({"off", "3"}).status, 0);
  EXPECT_EQ(Run({"status"}).out, "0 on\n1 on\n2 on\n3 off\n");
}

TEST_F(RelayctlProgram, TakesTheFirstPortTheSearchListsAndSaysSoWhenThereWereSeveral) {
  const std::string first = StartSim({"--state", "8"}, "a-board");
  ProgramOutcome run = Run({"--json", "status"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "") << "only one port: nothing to say";

  StartSim({"--state", "1"}, "b-board");
  run = Run({"--json", "status"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "{\"port\": \"" + first + "\", \"relays\": [true, false, false, false]}\n");
  EXPECT_NE(run.err.find("using " + first), std::string::npos) << run.err;
}

TEST_F(RelayctlProgram, ListsPortsAsTheSearchDoesAndWithAllSaysWhyNot) {
  std::ofstream(root_ / "plain") << "not a port";
  fs::create_symlink(root_ / "plain", DeviceDir() / "ttyUSB0");
  const std::string board = StartSim({});

  ProgramOutcome run = Run({"ports"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, board + "\tsimulated board\n");

  run = Run({"ports", "--all", "--json"});
  EXPECT_EQ(run.status, 0);
  const std::string plain = (DeviceDir() / "ttyUSB0").string();
  EXPECT_TRUE(run.out.starts_with("[{\"path\": \"" + plain +
                                  "\", \"description\": null, \"stable_name\": null, "
                                  "\"usable\": false, \"through_panel\": false, \"reason\": \""))
      << run.out;
  EXPECT_TRUE(run.out.ends_with(
      ", {\"path\": \"" + board +
      "\", \"description\": \"simulated board\", \"stable_name\": null, \"usable\": true, "
      "\"through_panel\": false, \"reason\": null}]\n"))
      << run.out;
}

// A machine with no serial port at all: the listing is empty, and standard
// error says where the search looked and for what; so does a command.
TEST_F(RelayctlProgram, WithNoPortAtAllPortsAndCommandsSayWhereTheSearchLooked) {
  const std::string why = "no device under " + DeviceDir().string() +
                          " matches ttyUSB*, ttyACM*, ttyS*, ttyAMA* or rfcomm*, and no simulated "
                          "board is published in " +
                          (root_ / "run" / "relay-panel" / "ports").string();
  const struct {
    std::vector<std::string> args;
    std::string out;
  } listings[] = {
      {{"ports"}, ""}, {{"ports", "--all"}, ""}, {{"ports", "--all", "--json"}, "[]\n"}};
  for (const auto& row : listings) {
    const ProgramOutcome run = Run(row.args);
    EXPECT_EQ(run.status, 0) << Shown(row.args);
    EXPECT_EQ(run.out, row.out) << Shown(row.args);
    EXPECT_EQ(run.err, "relayctl: no serial ports: " + why + "\n") << Shown(row.args);
  }
  const ProgramOutcome run = Run({"status"});
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.err, "relayctl: no serial port found that can be opened: " + why +
                         "; name one with --port\n");
}

// Ports that are there but do not open: the listing points to --all.
TEST_F(RelayctlProgram, WithNoPortThatOpensPortsSaysWhereToLearnWhy) {
  std::ofstream(root_ / "plain") << "not a port";
  const struct {
    std::vector<std::string> names;
    std::string err;
  } cases[] = {
      {{"ttyUSB0"}, "the one serial port found cannot be opened now"},
      {{"ttyUSB0", "ttyS0"}, "none of the 2 serial ports found can be opened now"},
  };
  for (const auto& row : cases) {
    for (const std::string& name : row.names)
      fs::create_symlink(root_ / "plain", DeviceDir() / name);
    const ProgramOutcome run = Run({"ports"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "relayctl: " + row.err + "; 'relayctl ports --all' says why\n");
    for (const std::string& name : row.names) fs::remove(DeviceDir() / name);
  }
}

// Exit status 1: the board did not say it was done.
TEST_F(RelayctlProgram, NoReplyWithinTheTimeOutIsStatus1) {
  StartSim({"--delay", "3000"});
  const ProgramOutcome run = Run({"--timeout", "200", "status"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("no reply"), std::string::npos) << run.err;
}

// Whether `count` bytes or more have come to the line and wait there unread,
// within the test's bound.
bool WaitUntilUnread(const std::string& device, int count) {
  const relay::os::UniqueFd fd(::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  int unread = 0;
  while (fd.Valid() && ::ioctl(fd.Get(), FIONREAD, &unread) == 0 && unread < count) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return unread >= count;
}

// A board slower than the time-out answers once its caller has gone: the
// next run, started at once, is writing its own command or waiting for its
// answer when that late reply comes, and it is no answer to that command.
TEST_F(RelayctlProgram, ALateReplyToARunThatTimedOutIsNotTheNextRunsAnswer) {
  StartSim({"--delay", "1500"});
  const ProgramOutcome timed_out = Run({"--timeout", "300", "status"});  // its "@TX0" comes late
  ASSERT_EQ(timed_out.status, 1) << timed_out.err;
  const ProgramOutcome run = Run({"--timeout", "5000", "on", "2"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "2 on\n");
  EXPECT_EQ(run.err, "");
}

// A late reply that came while no program held the port waits on the line;
// the next command does not take it for its answer, even one it would answer.
TEST_F(RelayctlProgram, RepliesWaitingBeforeACommandAreNotItsAnswer) {
  const std::string port = StartSim({"--delay", "1500"});
  ASSERT_EQ(Run({"--timeout", "300", "status"}).status, 1);   // all off, said late
  ASSERT_EQ(Run({"--timeout", "300", "on", "2"}).status, 1);  // switched at once
  ASSERT_TRUE(WaitUntilUnread(port, 4)) << "the late status waits on the line";
  const ProgramOutcome run = Run({"--timeout", "5000", "status"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "0 off\n1 off\n2 on\n3 off\n");
}

TEST_F(RelayctlProgram, AReplySayingOtherwiseIsStatus1) {
  relay::sim::PseudoTerminal pty;
  std::thread stubborn_board([&] {
    if (relay::testing::ReadFromPort(pty, 4, kWait) == "#R21") WriteToPort(pty, "@R20");
  });
  const ProgramOutcome run = Run({"--port", pty.SlavePath(), "--timeout", "500", "on", "2"});
  stubborn_board.join();
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("2 off"), std::string::npos) << run.err;
}

// Exit status 2: refused before anything is opened or sent.
TEST_F(RelayctlProgram, BadUsageIsStatus2AndNeverReachesThePort) {
  relay::sim::SimulatedBoard board;
  fs::create_symlink(board.SlavePath(), DeviceDir() / "ttyUSB0");
  const std::vector<std::string> bad_usages[] = {
      {},
      {"bogus"},
      {"on", "4"},
      {"--port", board.SlavePath(), "off", "9"},
      {"all"},
      {"--baud", "fast", "status"},
      {"--timeout", "0", "on", "1"},
      {"--all", "status"},
      {"watch", "--count", "x"},
      {"status", "--frobnicate"},
  };
  for (const std::vector<std::string>& args : bad_usages) {
    const ProgramOutcome run = Run(args);
    EXPECT_EQ(run.status, 2) << Shown(args);
    EXPECT_EQ(run.out, "") << Shown(args);
    EXPECT_TRUE(std::regex_match(run.err, std::regex("relayctl: [^\n]+\nTry 'relayctl --help'.\n")))
        << Shown(args) << ": " << run.err;
  }
  EXPECT_EQ(board.Received(), "");
}

// Exit status 3: the port does not open; standard error says why.
TEST_F(RelayctlProgram, APortThatDoesNotOpenIsStatus3WithTheReason) {
  relay::sim::PseudoTerminal held;
  relay::os::UniqueFd holder(::open(held.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  ASSERT_EQ(::flock(holder.Get(), LOCK_EX | LOCK_NB), 0);
  const std::string plain = (root_ / "plain").string();
  std::ofstream(plain) << "not a port";
  const std::string missing = (root_ / "ttyUSB9").string();
  const std::string me = std::to_string(::getpid());

  const struct {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {{"--port", plain, "status"}, plain},
      {{"--port", missing, "status"}, missing},
      {{"status"}, "no serial port found"},  // the search finds nothing
  };
  for (const auto& row : cases) {
    const ProgramOutcome run = Run(row.args);
    EXPECT_EQ(run.status, 3) << Shown(row.args);
    EXPECT_EQ(run.out, "") << Shown(row.args);
    EXPECT_TRUE(run.err.starts_with("relayctl: ")) << run.err;
    EXPECT_NE(run.err.find(row.says), std::string::npos) << Shown(row.args) << ": " << run.err;
  }
  EXPECT_EQ(relay::testing::ReadFromPort(held, 1, 10ms), "") << "nothing was sent to the held port";
}

// Exit status 4: the port is there and another program holds it (as the panel
// and relayctl do, by an advisory lock beside the exclusive open), for longer
// than --wait or RELAYCTL_WAIT allow.
TEST_F(RelayctlProgram, APortHeldElsewhereIsStatus4AfterTheWait) {
  relay::sim::SimulatedBoard board;
  relay::os::UniqueFd holder(::open(board.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  ASSERT_EQ(::flock(holder.Get(), LOCK_EX | LOCK_NB), 0);
  const std::string me = std::to_string(::getpid());
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> environment;
    std::string says;
  } cases[] = {
      {{"on", "1"}, {}, "busy: held by another program (pid " + me},
      {{"on", "1", "--wait", "1"}, {}, "still held after 1 s"},
      {{"get", "1"}, {"RELAYCTL_WAIT=1"}, "still held after 1 s"},
  };
  for (const auto& row : cases) {
    std::vector<std::string> args = {"--port", board.SlavePath()};
    args.insert(args.end(), row.args.begin(), row.args.end());
    std::vector<std::string> environment = Environment();
    environment.insert(environment.end(), row.environment.begin(), row.environment.end());
    ChildProcess child(RELAYCTL_PROGRAM, args, environment);
    EXPECT_EQ(child.ReadAllOutput(kWait), "") << Shown(row.args);
    const std::string err = child.ReadAllErrors(kWait);
    EXPECT_EQ(child.WaitForExit(kWait), 4) << Shown(row.args) << err;
    EXPECT_NE(err.find(row.says), std::string::npos) << Shown(row.args) << err;
  }
  EXPECT_EQ(board.Received(), "") << "nothing was sent to the held port";

  // Not named: the search lists no port, and the first one it found held is taken.
  fs::create_symlink(board.SlavePath(), DeviceDir() / "ttyUSB0");
  const ProgramOutcome run = Run({"on", "1"});
  EXPECT_EQ(run.status, 4) << run.err;
  EXPECT_NE(run.err.find("using " + (DeviceDir() / "ttyUSB0").string()), std::string::npos)
      << run.err;
}

// Whether the process has a handler for the signal (/proc/PID/status, SigCgt).
bool CatchesSignal(pid_t pid, int signal_number) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("SigCgt:"))
      return (std::stoull(line.substr(7), nullptr, 16) >> (signal_number - 1) & 1) != 0;
  return false;
}

bool WaitUntilCatching(const ChildProcess& child, int signal_number) {
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  while (!CatchesSignal(child.Pid(), signal_number))
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    else
      std::this_thread::sleep_for(5ms);
  return true;
}

// User and system time the process has used (/proc/PID/stat).
std::chrono::milliseconds CpuTimeOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  unsigned long long ticks = 0;
  for (int index = 3; index <= 15 && fields >> field; ++index)
    if (index >= 14) ticks += std::stoull(field);
  return std::chrono::milliseconds(ticks * 1000 /
                                   static_cast<unsigned long long>(::sysconf(_SC_CLK_TCK)));
}

// A waiting relayctl gets the port once its holder lets go, costs next to no
// processor time meanwhile, and is stopped by a signal while it waits.
TEST_F(RelayctlProgram, AWaitEndsWhenThePortIsFreeOrOnASignal) {
  relay::sim::SimulatedBoard board;
  auto holder = std::make_unique<relay::os::UniqueFd>(
      ::open(board.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  ASSERT_EQ(::flock(holder->Get(), LOCK_EX | LOCK_NB), 0);
  ChildProcess waiter(RELAYCTL_PROGRAM, {"--port", board.SlavePath(), "--wait", "30", "on", "2"});
  ChildProcess stopped(RELAYCTL_PROGRAM, {"--port", board.SlavePath(), "--wait", "30", "on", "3"});
  ASSERT_TRUE(WaitUntilCatching(waiter, SIGTERM));
  ASSERT_TRUE(WaitUntilCatching(stopped, SIGTERM));
  const std::chrono::milliseconds cpu_before = CpuTimeOf(waiter.Pid());
  std::this_thread::sleep_for(1s);
  // A loop that tried without sleeping would take most of that second.
  EXPECT_LT(CpuTimeOf(waiter.Pid()) - cpu_before, 200ms) << "waiting must not burn the processor";
  stopped.Signal(SIGTERM);
  EXPECT_EQ(stopped.WaitForExit(kWait), 143);
  holder.reset();
  EXPECT_EQ(waiter.ReadAllOutput(kWait), "2 on\n");
  EXPECT_EQ(waiter.WaitForExit(kWait), 0);
  EXPECT_EQ(board.Received(), "#R21");
}

// Rigs call at the same moment: four callers switching one relay 25 times
// each, all waiting for one another, all confirmed, and the board saw every
// command.
TEST_F(RelayctlProgram, ConcurrentCallersWithAWaitAllSucceed) {
  constexpr int kCallers = 4;
  // A sanitized relayctl takes ten times as long to start; fewer rounds
  // still cross every caller's waits.
  constexpr int kRounds = relay::testing::kSanitizedBuild ? 5 : 25;
  relay::sim::SimulatedBoard board;
  std::vector<std::thread> callers;
  std::atomic<int> confirmed{0};
  std::mutex failures_mutex;
  std::string failures;  // what each unconfirmed call said, to tell why
  for (int caller = 0; caller < kCallers; ++caller) {
    callers.emplace_back([&, caller] {
      const std::string relay = std::to_string(caller);
      for (int round = 0; round < kRounds; ++round) {
        for (const char* state : {"on", "off"}) {
          ChildProcess child(RELAYCTL_PROGRAM,
                             {"--port", board.SlavePath(), "--wait", "30", state, relay});
          const std::string out = child.ReadAllOutput(40s);
          const std::optional<int> status = child.WaitForExit(40s);
          if (status == 0 && out == relay + " " + state + "\n") {
            ++confirmed;
            continue;
          }
          const std::string errors = child.ReadAllErrors(1s);
          std::lock_guard lock(failures_mutex);
          failures += std::string(state) + " " + relay + ": status " +
                      (status ? std::to_string(*status) : "none") + ", out [" + out +
                      "], errors [" + errors + "]\n";
        }
      }
    });
  }
  for (std::thread& caller : callers) caller.join();
  EXPECT_EQ(confirmed.load(), kCallers * kRounds * 2) << failures;
  const std::string received = board.Received();
  EXPECT_EQ(received.size(), 4u * kCallers * kRounds * 2) << "one command per call, whole";
  for (int relay = 0; relay < kCallers; ++relay) {
    const std::string on = "#R" + std::to_string(relay) + "1";
    std::size_t count = 0;
    for (std::size_t at = received.find(on); at != std::string::npos;
         at = received.find(on, at + 4))
      ++count;
    EXPECT_EQ(count, static_cast<std::size_t>(kRounds)) << on;
  }
  EXPECT_EQ(board.Mask(), 0);
}

// A USB adapter's /dev/serial/by-id/ link: listed beside the device, and
// taken by --port, so that rigs can name the board rather than its number.
TEST_F(RelayctlProgram, PortsShowsAnAdaptersByIdLinkAndPortTakesIt) {
  relay::sim::SimulatedBoard board;
  fs::create_symlink(board.SlavePath(), DeviceDir() / "ttyUSB0");
  fs::create_directories(DeviceDir() / "serial" / "by-id");
  const fs::path by_id =
      DeviceDir() / "serial" / "by-id" / "usb-FTDI_FT232R_USB_UART_A10K5XYZ-if00-port0";
  fs::create_symlink("../../ttyUSB0", by_id);

  ProgramOutcome run = Run({"ports"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, (DeviceDir() / "ttyUSB0").string() +
                         "\tFTDI FT232R USB UART A10K5XYZ\tstable name: " + by_id.string() + "\n");
  run = Run({"--port", by_id.string(), "on", "1"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "1 on\n");
  EXPECT_EQ(board.Received(), "#R11");
}

// Sends a frame until the watching program prints one: then it is listening.
bool WaitUntilWatching(ChildProcess& child, const relay::sim::PseudoTerminal& pty) {
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  while (std::chrono::steady_clock::now() < deadline) {
    WriteToPort(pty, "@TX0");
    if (child.ReadLine(200ms)) return true;
  }
  return false;
}

// The next line that is not about the frames sent while waiting to be heard.
std::optional<std::string> NextLine(ChildProcess& child, std::chrono::milliseconds limit) {
  std::optional<std::string> line;
  // The limit starts afresh for each line, so skipped lines can make the whole wait longer than
  // `limit`. A read that yields no line ends the loop and is returned as nullopt.
  do {
    line = child.ReadLine(limit);
  } while (line && line->find("@TX0") != std::string::npos);
  return line;
}

struct EndingCase {
  std::vector<std::string> args;
  int signal_number;  // 0: none, the command ends on its own
  int status;
};

// A signal ends the program with 128 plus its number: SIGHUP is 1, SIGINT 2 and SIGTERM 15. The
// 60000 ms time-out is longer than kWait, so the second row cannot pass by timing out; the first
// row ends on its own with status 1.
const EndingCase kEndings[] = {
    {{"--timeout", "300", "status"}, 0, 1},
    {{"--timeout", "60000", "status"}, SIGTERM, 143},
    {{"watch"}, SIGTERM, 143},
    {{"watch"}, SIGINT, 130},
    {{"watch"}, SIGHUP, 129},
};

TEST(RelayctlEndings, EveryEndingPutsTheLineBackAsItWas) {
  for (const EndingCase& row : kEndings) {
    relay::sim::PseudoTerminal pty;
    relay::testing::StartLikeANewTerminal(pty);
    const LineSnapshot before = ReadLine(pty.MasterFd());
    std::vector<std::string> args = {"--port", pty.SlavePath()};
    args.insert(args.end(), row.args.begin(), row.args.end());
    ChildProcess child(RELAYCTL_PROGRAM, args);
    if (row.args.back() == "watch")
      ASSERT_TRUE(WaitUntilWatching(child, pty)) << child.ReadAllErrors(1s);
    else
      ASSERT_EQ(relay::testing::ReadFromPort(pty, 4, kWait), "#TST") << child.ReadAllErrors(1s);
    if (row.signal_number != 0) child.Signal(row.signal_number);
    EXPECT_EQ(child.WaitForExit(kWait), row.status) << Shown(row.args) << " " << row.signal_number;
    EXPECT_TRUE(ReadLine(pty.MasterFd()) == before) << Shown(row.args) << " " << row.signal_number;
  }
}

// A rig's Ctrl-C (or its SIGTERM, or a hang-up) during a pulse or cycle
// never leaves the device powered as it was not before the run.
TEST(RelayctlEndings, AnInterruptedPulseOrCyclePutsTheRelayBackFirst) {
  const struct {
    std::vector<std::string> args;
    relay::sim::RelayMask before;
    relay::sim::RelayMask held;  // the board while the relay is held
  } runs[] = {
      {{"cycle", "2", "--off-ms", "60000"},
       relay::sim::RelayBit(2) | relay::sim::RelayBit(0),
       relay::sim::RelayBit(0)},
      {{"pulse", "2", "--ms", "60000"}, 0, relay::sim::RelayBit(2)},
  };
  for (const auto& run : runs) {
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
      relay::sim::SimulatedBoard board({.initial_mask = run.before});
      std::vector<std::string> args = {"--port", board.SlavePath()};
      args.insert(args.end(), run.args.begin(), run.args.end());
      ChildProcess child(RELAYCTL_PROGRAM, args);
      const auto deadline = std::chrono::steady_clock::now() + kWait;
      while (board.Mask() != run.held && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
      ASSERT_EQ(board.Mask(), run.held) << Shown(run.args) << child.ReadAllErrors(1s);
      child.Signal(signal_number);
      EXPECT_EQ(child.WaitForExit(kWait), 128 + signal_number) << Shown(run.args);
      EXPECT_EQ(board.Mask(), run.before) << Shown(run.args) << " " << signal_number;
      EXPECT_NE(child.ReadAllErrors(kWait).find("put back: relay 2"), std::string::npos);
    }
  }
}

struct SplitCase {
  std::vector<std::string> args;
  std::string relay_frame;   // a pattern for the line of "@R21"
  std::string status_frame;  // and of "@TSI"
};

// Defined before kSplits, whose patterns are built from it; globals of one file are initialized in
// the order they are written.
const std::string kTime = R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)";

// These are regular expressions, so the JSON braces and brackets are escaped. PORT is replaced by
// the terminal's path before matching.
const SplitCase kSplits[] = {
    {{"watch"}, kTime + " @R21 2 on", kTime + " @TSI 0 on 1 off 2 off 3 on"},
    {{"--json", "watch"},
     R"(\{"time": ")" + kTime + R"(", "port": "PORT", "frame": "@R21", )" +
         R"("relays": \[null, null, true, null\]\})",
     R"(\{"time": ")" + kTime + R"(", "port": "PORT", "frame": "@TSI", )" +
         R"("relays": \[true, false, false, true\]\})"},
};

TEST(RelayctlWatch, PrintsEachFrameOnceItIsWholeHoweverItArrives) {
  for (const SplitCase& row : kSplits) {
    relay::sim::PseudoTerminal pty;
    std::vector<std::string> args = {"--port", pty.SlavePath()};
    args.insert(args.end(), row.args.begin(), row.args.end());
    ChildProcess child(RELAYCTL_PROGRAM, args);
    ASSERT_TRUE(WaitUntilWatching(child, pty)) << child.ReadAllErrors(1s);

    WriteToPort(pty, "x@R2");
    EXPECT_EQ(NextLine(child, 300ms), std::nullopt) << "half a frame prints nothing";
    WriteToPort(pty, "1@TS");
    const std::optional<std::string> relay_line = NextLine(child, kWait);
    ASSERT_TRUE(relay_line.has_value());
    EXPECT_TRUE(std::regex_match(*relay_line,
                                 std::regex(Replace(row.relay_frame, "PORT", pty.SlavePath()))))
        << *relay_line;
    WriteToPort(pty, "I");
    const std::optional<std::string> status_line = NextLine(child, kWait);
    ASSERT_TRUE(status_line.has_value());
    EXPECT_TRUE(std::regex_match(*status_line,
                                 std::regex(Replace(row.status_frame, "PORT", pty.SlavePath()))))
        << *status_line;

    child.Signal(SIGINT);
    EXPECT_EQ(child.WaitForExit(kWait), 130);
  }
}

TEST(RelayctlWatch, EndsAfterTheFramesAskedFor) {
  relay::sim::PseudoTerminal pty;
  ChildProcess child(RELAYCTL_PROGRAM, {"--port", pty.SlavePath(), "watch", "--count", "1"});
  ASSERT_TRUE(WaitUntilWatching(child, pty)) << child.ReadAllErrors(1s);
  EXPECT_EQ(child.WaitForExit(kWait), 0);
}

// Both runs have no --port and no test folders, so they pass only if the program answers without
// needing a port.
TEST(RelayctlHelp, HelpAndVersionNeedNoBoard) {
  ChildProcess help(RELAYCTL_PROGRAM, {"--help"});
  EXPECT_TRUE(help.ReadAllOutput(kWait).starts_with("Usage: relayctl "));
  EXPECT_EQ(help.WaitForExit(kWait), 0);
  ChildProcess version(RELAYCTL_PROGRAM, {"--version"});
  // RELAYCTL_VERSION is a string literal from the build, joined to its neighbours when compiled;
  // the output must match it to the last byte.
  EXPECT_EQ(version.ReadAllOutput(kWait), "relayctl " RELAYCTL_VERSION "\n");
  EXPECT_EQ(version.WaitForExit(kWait), 0);
}

}  // namespace
