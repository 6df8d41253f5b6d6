// relayctl run as people and scripts run it, against relay-board-sim or a
// board the test plays on a pseudo-terminal; the port search is pointed at
// folders of the test's own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <thread>

#include "sim/pseudo_terminal.h"
#include "sim/simulated_board.h"
#include "tests/support/child_process.h"
#include "tests/support/line_settings.h"
#include "tests/support/pseudo_terminal_io.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::ChildProcess;
using test_support::LineSnapshot;
using test_support::ReadLine;
using test_support::WriteToPort;

constexpr auto kWait = 10s;  // bounds every wait; never reached when all is well

struct Finished {
  std::optional<int> status;
  std::string out;
  std::string err;
};

// Moves past each insertion, so a replacement that contains `from` is not replaced again. `from`
// must not be empty: an empty string is found at each position, and the loop would not end.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

// Each test gets folders of its own, and Environment() names the same two to the simulator and to
// relayctl. That is how relayctl finds a published board without --port, and why ports of the
// machine running the tests stay out of the results.
class RelayctlProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/relayctl-program-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    fs::create_directory(DeviceDir());
    fs::create_directory(root_ / "run");
    fs::permissions(root_ / "run", fs::perms::owner_all, fs::perm_options::replace);
  }
  void TearDown() override {
    // The simulators go first, while the folder they publish in still exists.
    sims_.clear();
    fs::remove_all(root_);
  }

  fs::path DeviceDir() const { return root_ / "dev"; }
  // Must match the place relayctl derives from XDG_RUNTIME_DIR, which is relay-panel/ports below
  // it.
  std::string PublishedPath(const std::string& name) const {
    return (root_ / "run" / "relay-panel" / "ports" / name).string();
  }
  std::vector<std::string> Environment() const {
    return {"RELAY_PANEL_DEVICE_DIR=" + DeviceDir().string(),
            "XDG_RUNTIME_DIR=" + (root_ / "run").string()};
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
    return std::make_unique<ChildProcess>(RELAYCTL_PROGRAM, args, Environment());
  }

  // Reads both streams to their end before it asks for the exit status. Each of the three steps
  // has its own kWait, so a hung program fails the test instead of blocking it.
  Finished Run(const std::vector<std::string>& args) const {
    auto child = Start(args);
    Finished finished;
    finished.out = child->ReadAllOutput(kWait);
    finished.err = child->ReadAllErrors(kWait);
    finished.status = child->WaitForExit(kWait);
    return finished;
  }

  fs::path root_;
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

// A switch of one relay is answered for that relay alone, so its row expects one line of text, or
// null for the other three in JSON. The starting masks are the opposite of what the switch asks
// for, so a reply with the old state would not pass.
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
};

TEST_F(RelayctlProgram, EveryCommandPrintsWhatTheBoardReplied) {
  for (const CommandCase& row : kCommands) {
    // The row's index makes the name, so each row publishes its board under a path of its own.
    const std::string name = "board-" + std::to_string(&row - kCommands);
    const std::string port = StartSim({"--state", row.state}, name);
    std::vector<std::string> args = {"--port", port};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const Finished run = Run(args);
    EXPECT_EQ(run.status, 0) << Shown(row.args) << run.err;
    EXPECT_EQ(run.out, Replace(row.out, "PORT", port)) << Shown(row.args);
    EXPECT_EQ(run.err, "") << Shown(row.args);
    // Ends this row's simulator before the next one starts.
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
  // The boards start with different masks, so the answer shows which one was asked: 8 is relay 0
  // on, 1 would be relay 3.
  const std::string first = StartSim({"--state", "8"}, "a-board");
  Finished run = Run({"--json", "status"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "") << "only one port: nothing to say";

  StartSim({"--state", "1"}, "b-board");
  run = Run({"--json", "status"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "{\"port\": \"" + first + "\", \"relays\": [true, false, false, false]}\n");
  // The notice goes to standard error, so standard output remains a single JSON object for a
  // script to read.
  EXPECT_NE(run.err.find("using " + first), std::string::npos) << run.err;
}

TEST_F(RelayctlProgram, ListsPortsAsTheSearchDoesAndWithAllSaysWhyNot) {
  std::ofstream(root_ / "plain") << "not a port";
  fs::create_symlink(root_ / "plain", DeviceDir() / "ttyUSB0");
  const std::string board = StartSim({});

  Finished run = Run({"ports"});
  EXPECT_EQ(run.status, 0);
  // The link to the plain file is left out without a word here; only --all lists it.
  EXPECT_EQ(run.out, board + "\tsimulated board\n");

  run = Run({"ports", "--all", "--json"});
  EXPECT_EQ(run.status, 0);
  const std::string plain = (DeviceDir() / "ttyUSB0").string();
  // The check stops at the opening quote of the reason, so the wording can change. Together with
  // the check of the end, it fixes the order: device folder first, published board last.
  EXPECT_TRUE(run.out.starts_with("[{\"path\": \"" + plain +
                                  "\", \"description\": null, \"usable\": false, \"reason\": \""))
      << run.out;
  EXPECT_TRUE(run.out.ends_with(
      ", {\"path\": \"" + board +
      "\", \"description\": \"simulated board\", \"usable\": true, \"reason\": null}]\n"))
      << run.out;
}

// Exit status 1: the board did not say it was done.
TEST_F(RelayctlProgram, NoReplyWithinTheTimeOutIsStatus1) {
  // The simulator's delay of 3000 is far longer than the time-out of 200, so relayctl has to give
  // up before the reply.
  StartSim({"--delay", "3000"});
  const Finished run = Run({"--timeout", "200", "status"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("no reply"), std::string::npos) << run.err;
}

TEST_F(RelayctlProgram, AReplySayingOtherwiseIsStatus1) {
  sim::PseudoTerminal pty;
  // The board answers "off" only to the exact command "#R21". Had anything else been sent, it
  // would stay silent and the run would end without the "2 off" looked for below.
  std::thread stubborn_board([&] {
    if (test_support::ReadFromPort(pty, 4, kWait) == "#R21") WriteToPort(pty, "@R20");
  });
  const Finished run = Run({"--port", pty.SlavePath(), "--timeout", "500", "on", "2"});
  // The thread uses pty by reference, so it has to finish before the test returns. Its own read is
  // bounded by kWait.
  stubborn_board.join();
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("2 off"), std::string::npos) << run.err;
}

// Exit status 2: refused before anything is opened or sent.
TEST_F(RelayctlProgram, BadUsageIsStatus2AndNeverReachesThePort) {
  sim::SimulatedBoard board;
  // The board is also linked where the search looks, so a bad usage without --port would still
  // reach it if the program went on to open a port.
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
    const Finished run = Run(args);
    EXPECT_EQ(run.status, 2) << Shown(args);
    EXPECT_EQ(run.out, "") << Shown(args);
    // regex_match has to cover the whole of standard error: one line with the reason, one with the
    // hint, and nothing more.
    EXPECT_TRUE(std::regex_match(run.err, std::regex("relayctl: [^\n]+\nTry 'relayctl --help'.\n")))
        << Shown(args) << ": " << run.err;
  }
  // Asked once after the loop, so it covers each of the usages above.
  EXPECT_EQ(board.Received(), "");
}

// Exit status 3: the port does not open; standard error says why.
TEST_F(RelayctlProgram, APortThatDoesNotOpenIsStatus3WithTheReason) {
  sim::PseudoTerminal held;
  // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
  os::UniqueFd holder(::open(held.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  ASSERT_EQ(::flock(holder.Get(), LOCK_EX | LOCK_NB), 0);
  const std::string plain = (root_ / "plain").string();
  std::ofstream(plain) << "not a port";
  const std::string missing = (root_ / "ttyUSB9").string();
  // The lock is held by this test process, so its own pid is the one the reason must name.
  const std::string me = std::to_string(::getpid());

  // The plain file lies in root_ and not in the device folder, so the last row's search has
  // nothing to find.
  const struct {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {{"--port", held.SlavePath(), "on", "1"}, "busy: held by another program (pid " + me},
      {{"--port", plain, "status"}, plain},
      {{"--port", missing, "status"}, missing},
      {{"status"}, "no serial port found"},  // the search finds nothing
  };
  for (const auto& row : cases) {
    const Finished run = Run(row.args);
    EXPECT_EQ(run.status, 3) << Shown(row.args);
    EXPECT_EQ(run.out, "") << Shown(row.args);
    EXPECT_TRUE(run.err.starts_with("relayctl: ")) << run.err;
    EXPECT_NE(run.err.find(row.says), std::string::npos) << Shown(row.args) << ": " << run.err;
  }
  EXPECT_EQ(test_support::ReadFromPort(held, 1, 10ms), "") << "nothing was sent to the held port";
}

// Sends a frame until the watching program prints one: then it is listening.
bool WaitUntilWatching(ChildProcess& child, const sim::PseudoTerminal& pty) {
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  while (std::chrono::steady_clock::now() < deadline) {
    // Sent again on each turn, because a frame written before the program listens may be lost.
    // Several may get through, so their lines can turn up later; NextLine skips them.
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
    sim::PseudoTerminal pty;
    test_support::StartLikeANewTerminal(pty);
    // Taken before the program starts, so that it holds the settings to be restored. It is read
    // through the master side, which stays open after the program has gone.
    const LineSnapshot before = ReadLine(pty.MasterFd());
    std::vector<std::string> args = {"--port", pty.SlavePath()};
    args.insert(args.end(), row.args.begin(), row.args.end());
    ChildProcess child(RELAYCTL_PROGRAM, args);
    // The signal must arrive once the port is open and the settings may have changed. watch sends
    // nothing, so a printed frame is the sign; status shows itself by its "#TST".
    if (row.args.back() == "watch")
      ASSERT_TRUE(WaitUntilWatching(child, pty)) << child.ReadAllErrors(1s);
    else
      ASSERT_EQ(test_support::ReadFromPort(pty, 4, kWait), "#TST") << child.ReadAllErrors(1s);
    if (row.signal_number != 0) child.Signal(row.signal_number);
    EXPECT_EQ(child.WaitForExit(kWait), row.status) << Shown(row.args) << " " << row.signal_number;
    // Compared only after the exit, when the program has had its chance to restore the line.
    EXPECT_TRUE(ReadLine(pty.MasterFd()) == before) << Shown(row.args) << " " << row.signal_number;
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
    sim::PseudoTerminal pty;
    std::vector<std::string> args = {"--port", pty.SlavePath()};
    args.insert(args.end(), row.args.begin(), row.args.end());
    ChildProcess child(RELAYCTL_PROGRAM, args);
    ASSERT_TRUE(WaitUntilWatching(child, pty)) << child.ReadAllErrors(1s);

    // The three writes cut across the frames: "x@R2" is noise and most of a frame, "1@TS" ends
    // that frame and begins the next, and "I" ends the second. A line may come only once its frame
    // is whole.
    WriteToPort(pty, "x@R2");
    // A shorter limit than kWait, since this wait is expected to run out in full.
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

    // A watch without limits does not end on its own, so it is stopped here; 130 is 128 plus
    // SIGINT.
    child.Signal(SIGINT);
    EXPECT_EQ(child.WaitForExit(kWait), 130);
  }
}

TEST(RelayctlWatch, EndsAfterTheFramesAskedFor) {
  sim::PseudoTerminal pty;
  // The frame sent by WaitUntilWatching is also the one that --count 1 asks for, so the program
  // ends with 0 and needs no signal.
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
