// The relay-board-sim program, run as a separate process the way people and
// scripts run it.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "serial/port_discovery.h"
#include "serial/published_ports.h"
#include "sim/firmware_faults.h"
#include "sim/flood.h"
#include "sim/pseudo_terminal.h"
#include "tests/support/child_process.h"
#include "tests/support/descriptor_io.h"
#include "tests/support/pty_client.h"
#include "tests/support/sanitizers.h"
#include "tests/support/temporary_folder.h"

namespace relay::sim {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using relay::os::UniqueFd;
using relay::testing::ChildProcess;
using relay::testing::OpenClient;
using relay::testing::ReadUpTo;
using relay::testing::WriteAll;

constexpr auto kWait = 10s;

class RelayBoardSimProgram : public ::testing::Test {
 protected:
  std::unique_ptr<ChildProcess> Start(const std::vector<std::string>& args) {
    return std::make_unique<ChildProcess>(RELAY_BOARD_SIM_PROGRAM, args,
                                          std::vector{"XDG_RUNTIME_DIR=" + runtime_dir_.string()});
  }

  // The simulator under a limit on its address space: more than it needs to
  // serve, far less than a large flood.
  std::unique_ptr<ChildProcess> StartWithMemoryLimit(std::size_t mib,
                                                     const std::vector<std::string>& args) {
    std::vector<std::string> shell_args = {
        "-c", "ulimit -v " + std::to_string(mib * 1024) + " && exec \"$0\" \"$@\"",
        RELAY_BOARD_SIM_PROGRAM};
    shell_args.insert(shell_args.end(), args.begin(), args.end());
    return std::make_unique<ChildProcess>("/bin/sh", shell_args,
                                          std::vector{"XDG_RUNTIME_DIR=" + runtime_dir_.string()});
  }

  fs::path PublishedPath(const std::string& name) const {
    return runtime_dir_ / "relay-panel" / "ports" / name;
  }

  // What the panel's search would list among simulated boards.
  std::vector<std::string> Listed() const {
    return relay::serial::CandidatePorts({runtime_dir_ / "no-devices-here", PublishedPath("")});
  }

  // The status the board gives through `device`.
  static std::string Status(const fs::path& device) {
    UniqueFd client = OpenClient(device);
    if (!client.Valid() || !WriteAll(client.Get(), "#TST")) return "(cannot talk to the board)";
    return ReadUpTo(client.Get(), 4);
  }

  relay::testing::TemporaryFolder runtime_{"relay-board-sim-test"};
  const fs::path runtime_dir_ = runtime_.Path();
};

TEST_F(RelayBoardSimProgram, PublishesItsDeviceAndWithdrawsItOnSigterm) {
  auto sim = Start({"--publish", "bench-board"});
  ASSERT_TRUE(sim->Started());
  const std::optional<std::string> device = sim->ReadLine(kWait);
  ASSERT_TRUE(device.has_value()) << sim->ReadAllErrors(1s);
  const fs::path link = PublishedPath("bench-board");
  ASSERT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), fs::path(*device));
  EXPECT_EQ(Status(link), "@TX0");

  sim->Signal(SIGTERM);
  EXPECT_EQ(sim->WaitForExit(kWait), 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
}

TEST_F(RelayBoardSimProgram, LinksAnExplicitPathAndStartsInTheGivenState) {
  const fs::path link = runtime_dir_ / "my-board";
  auto sim = Start({"--link", link.string(), "--state", "9"});
  ASSERT_TRUE(sim->ReadLine(kWait).has_value()) << sim->ReadAllErrors(1s);
  EXPECT_EQ(Status(link), "@TSI");
  sim->Signal(SIGINT);
  EXPECT_EQ(sim->WaitForExit(kWait), 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
}

TEST_F(RelayBoardSimProgram, AnswersAStatusOfEveryRelayOffAsTheOptionSays) {
  const struct {
    std::vector<std::string> option;
    const char* reply;
  } cases[] = {
      {{}, "@TX0"}, {{"--all-off-status", "@TX0"}, "@TX0"}, {{"--all-off-status", "@TS@"}, "@TS@"}};
  for (const auto& row : cases) {
    const fs::path link = runtime_dir_ / "all-off-board";
    std::vector<std::string> args = {"--link", link.string()};
    args.insert(args.end(), row.option.begin(), row.option.end());
    auto sim = Start(args);
    ASSERT_TRUE(sim->ReadLine(kWait).has_value()) << sim->ReadAllErrors(1s);
    EXPECT_EQ(Status(link), row.reply) << ::testing::PrintToString(row.option);
    sim->Signal(SIGTERM);
    EXPECT_EQ(sim->WaitForExit(kWait), 0);
  }
}

TEST_F(RelayBoardSimProgram, ReplacesALinkLeftOverFromAnEarlierRun) {
  ASSERT_TRUE(fs::create_directories(PublishedPath("")));
  fs::permissions(runtime_dir_ / "relay-panel", fs::perms::owner_all);
  fs::permissions(PublishedPath(""), fs::perms::owner_all);
  fs::create_symlink("/dev/pts/no-such-device", PublishedPath("old"));
  auto sim = Start({"--publish", "old"});
  const std::optional<std::string> device = sim->ReadLine(kWait);
  ASSERT_TRUE(device.has_value()) << sim->ReadAllErrors(1s);
  EXPECT_EQ(fs::read_symlink(PublishedPath("old")), fs::path(*device));
}

TEST_F(RelayBoardSimProgram, NeverReplacesAFileThatIsNotALink) {
  const fs::path precious = runtime_dir_ / "notes.txt";
  std::ofstream(precious) << "keep me";
  auto sim = Start({"--link", precious.string()});
  EXPECT_EQ(sim->WaitForExit(kWait), 1);
  EXPECT_NE(sim->ReadAllErrors(1s).find("notes.txt"), std::string::npos);
  EXPECT_FALSE(fs::is_symlink(precious));
  EXPECT_EQ(fs::file_size(precious), 7u);
}

// Whatever signal ends it, if it can be caught, the simulator withdraws its
// link: one left behind would outlive the terminal it points to. (SIGUSR1
// and SIGUSR2 unplug and replug the board instead.)
TEST_F(RelayBoardSimProgram, WithdrawsItsLinkOnEveryStopSignal) {
  for (const int signal_number :
       {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGXCPU, SIGRTMIN}) {
    const std::string shown = strsignal(signal_number);
    auto sim = Start({"--publish", "board"});
    ASSERT_TRUE(sim->ReadLine(kWait).has_value()) << shown << ": " << sim->ReadAllErrors(1s);
    ASSERT_TRUE(fs::is_symlink(PublishedPath("board"))) << shown;
    sim->Signal(signal_number);
    EXPECT_EQ(sim->WaitForExit(kWait), 0) << shown;
    EXPECT_FALSE(fs::exists(fs::symlink_status(PublishedPath("board")))) << shown;
    EXPECT_FALSE(fs::exists(fs::symlink_status(PublishedPath(".board.owner")))) << shown;
  }
}

// SIGKILL leaves the link behind. When another program is then given the
// same pseudo-terminal (a shell, an ssh session), the panel must not offer it.
TEST_F(RelayBoardSimProgram, ALinkAKilledSimulatorLeftIsNotListedAndTheNextOneClearsIt) {
  auto killed = Start({"--publish", "killed"});
  ASSERT_TRUE(killed->ReadLine(kWait).has_value()) << killed->ReadAllErrors(1s);
  EXPECT_EQ(Listed(), std::vector{PublishedPath("killed").string()});
  killed->Signal(SIGKILL);
  EXPECT_EQ(killed->WaitForExit(kWait), std::nullopt);
  ASSERT_TRUE(fs::is_symlink(PublishedPath("killed")));

  // The terminal goes to somebody else: this test stands in for that program.
  const relay::sim::PseudoTerminal somebodys_terminal;
  fs::remove(PublishedPath("killed"));
  fs::create_symlink(somebodys_terminal.SlavePath(), PublishedPath("killed"));
  EXPECT_TRUE(Listed().empty());

  auto next = Start({"--publish", "next"});
  ASSERT_TRUE(next->ReadLine(kWait).has_value()) << next->ReadAllErrors(1s);
  EXPECT_FALSE(fs::exists(fs::symlink_status(PublishedPath("killed"))));
  EXPECT_FALSE(fs::exists(fs::symlink_status(PublishedPath(".killed.owner"))));
  EXPECT_EQ(Listed(), std::vector{PublishedPath("next").string()});
}

TEST_F(RelayBoardSimProgram, RefusesANameThatALiveSimulatorPublishes) {
  auto first = Start({"--publish", "shared-name", "--state", "15"});
  const std::optional<std::string> device = first->ReadLine(kWait);
  ASSERT_TRUE(device.has_value()) << first->ReadAllErrors(1s);

  auto second = Start({"--publish", "shared-name"});
  EXPECT_EQ(second->WaitForExit(kWait), 1);
  const std::string errors = second->ReadAllErrors(1s);
  EXPECT_NE(errors.find("'shared-name'"), std::string::npos) << errors;
  EXPECT_NE(errors.find(std::to_string(first->Pid())), std::string::npos) << errors;

  // The first one is untouched, still listed and still answering.
  EXPECT_EQ(fs::read_symlink(PublishedPath("shared-name")), fs::path(*device));
  EXPECT_EQ(Listed(), std::vector{PublishedPath("shared-name").string()});
  EXPECT_EQ(Status(PublishedPath("shared-name")), "@TSO");
}

TEST_F(RelayBoardSimProgram, NeverReplacesALinkItDidNotMake) {
  const fs::path link = runtime_dir_ / "users-link";
  fs::create_symlink("/dev/pts/users-own", link);
  auto sim = Start({"--link", link.string()});
  EXPECT_EQ(sim->WaitForExit(kWait), 1);
  EXPECT_NE(sim->ReadAllErrors(1s).find(link.string()), std::string::npos);
  EXPECT_EQ(fs::read_symlink(link), "/dev/pts/users-own");
}

// A link somebody has since put in place of the simulator's is theirs.
TEST_F(RelayBoardSimProgram, RemovesOnExitOnlyTheLinkItMade) {
  const fs::path link = runtime_dir_ / "my-board";
  auto sim = Start({"--link", link.string()});
  ASSERT_TRUE(sim->ReadLine(kWait).has_value()) << sim->ReadAllErrors(1s);
  fs::remove(link);
  fs::create_symlink("/dev/pts/users-own", link);
  sim->Signal(SIGTERM);
  EXPECT_EQ(sim->WaitForExit(kWait), 0);
  EXPECT_EQ(fs::read_symlink(link), "/dev/pts/users-own");
}

// The published folder's parent must be as private as the folder, and the
// simulator must find that out before it creates anything inside.
TEST_F(RelayBoardSimProgram, RefusesAParentFolderOpenToOthersBeforeCreatingAnythingInIt) {
  struct Case {
    const char* what;
    fs::perms mode;
    uid_t owner;
  };
  std::vector<Case> cases = {
      {"writable by all", fs::perms::all, getuid()},
      {"writable by its group", fs::perms::owner_all | fs::perms::group_all, getuid()}};
  // Only root can give a folder to another user.
  if (getuid() == 0) cases.push_back({"another user's", fs::perms::owner_all, 65534});
  const fs::path parent = runtime_dir_ / "relay-panel";
  for (const Case& c : cases) {
    fs::remove_all(parent);
    ASSERT_TRUE(fs::create_directory(parent));
    fs::permissions(parent, c.mode);
    ASSERT_EQ(chown(parent.c_str(), c.owner, static_cast<gid_t>(-1)), 0);
    auto sim = Start({"--publish", "board"});
    EXPECT_EQ(sim->WaitForExit(kWait), 1) << c.what;
    const std::string errors = sim->ReadAllErrors(1s);
    EXPECT_NE(errors.find("cannot use " + parent.string() + ":"), std::string::npos)
        << c.what << ": " << errors;
    EXPECT_FALSE(fs::exists(fs::symlink_status(parent / "ports"))) << c.what;
  }
}

TEST_F(RelayBoardSimProgram, FloodsWithTheLibrarysBytes) {
  constexpr std::size_t kSize = 20'000;
  auto sim = Start({"--flood", std::to_string(kSize), "--state", "3"});
  const std::optional<std::string> device = sim->ReadLine(kWait);
  ASSERT_TRUE(device.has_value()) << sim->ReadAllErrors(1s);
  UniqueFd client = OpenClient(*device);
  EXPECT_TRUE(ReadUpTo(client.Get(), kSize) == MakeFlood(kSize, 3).bytes);
  // Still serving after the flood.
  ASSERT_TRUE(WriteAll(client.Get(), "#R01"));
  EXPECT_EQ(ReadUpTo(client.Get(), 4), "@R01");
}

// The largest flood accepted, 16 GiB, under a limit of 256 MiB: the flood
// must be made as it is written, never held whole.
TEST_F(RelayBoardSimProgram, FloodsItsLargestSizeInBoundedMemory) {
  if (relay::testing::kSanitizedBuild) GTEST_SKIP() << "a sanitizer needs more address space";
  constexpr std::size_t kLargest = std::size_t{1} << 34;
  constexpr std::size_t kLooked = 1 << 20;
  auto sim = StartWithMemoryLimit(256, {"--flood", std::to_string(kLargest)});
  const std::optional<std::string> device = sim->ReadLine(kWait);
  ASSERT_TRUE(device.has_value()) << sim->ReadAllErrors(1s);
  UniqueFd client = OpenClient(*device);
  std::string expected;
  FloodGenerator(kLargest, 0).AppendTo(expected, kLooked);
  EXPECT_TRUE(ReadUpTo(client.Get(), kLooked, 30s) == expected);
  sim->Signal(SIGTERM);
  EXPECT_EQ(sim->WaitForExit(kWait), 0) << sim->ReadAllErrors(1s);
}

TEST_F(RelayBoardSimProgram, HelpExitsCleanly) {
  auto sim = Start({"--help"});
  EXPECT_EQ(sim->WaitForExit(kWait), 0);
  const std::string help = sim->ReadAllOutput(1s);
  for (const char* mentioned : {"--publish NAME", "SIGUSR1", "SIGUSR2", "--all-off-status"})
    EXPECT_NE(help.find(mentioned), std::string::npos) << mentioned;
  for (const FirmwareFaultInfo& fault : FirmwareFaults())
    EXPECT_NE(help.find("    " + std::string(fault.name) + " "), std::string::npos) << fault.name;
}

// Faults may be combined; each is played as asked.
TEST_F(RelayBoardSimProgram, PlaysTheFirmwareFaultsAsked) {
  auto sim = Start({"--state", "12", "--fault", "reversed-status", "--fault", "line-ending"});
  const std::optional<std::string> device = sim->ReadLine(kWait);
  ASSERT_TRUE(device.has_value()) << sim->ReadAllErrors(1s);
  UniqueFd client = OpenClient(*device);
  ASSERT_TRUE(WriteAll(client.Get(), "#TST"));
  EXPECT_EQ(ReadUpTo(client.Get(), 6), "@TSC\r\n");
  sim->Signal(SIGTERM);
  EXPECT_EQ(sim->WaitForExit(kWait), 0) << sim->ReadAllErrors(1s);
}

// A board that can be unplugged and plugged back in by signals, under the
// same published name and link.
class UnpluggedBoard : public RelayBoardSimProgram {
 protected:
  void StartPublished(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {"--publish", "bench-board", "--link", Link().string()};
    args.insert(args.end(), extra.begin(), extra.end());
    sim_ = Start(args);
    const std::optional<std::string> device = sim_->ReadLine(kWait);
    ASSERT_TRUE(device.has_value()) << sim_->ReadAllErrors(1s);
    device_ = *device;
  }
  fs::path Link() const { return runtime_dir_ / "my-board"; }

  // True once `fd` reports a hang-up; anything readable before it is dropped.
  static bool SeesHangUp(int fd) {
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd watched{fd, POLLIN, 0};
      if (poll(&watched, 1, 100) < 0 && errno != EINTR) return false;
      if ((watched.revents & POLLHUP) != 0) return true;
      if ((watched.revents & POLLIN) != 0) ReadUpTo(fd, 4096, 10ms);
    }
    return false;
  }

  // Nothing names the board: the panel's search would not list it.
  void ExpectWithdrawn() const {
    EXPECT_FALSE(fs::exists(fs::symlink_status(PublishedPath("bench-board"))));
    EXPECT_FALSE(fs::exists(fs::symlink_status(PublishedPath(".bench-board.owner"))));
    EXPECT_FALSE(fs::exists(fs::symlink_status(Link())));
    EXPECT_TRUE(Listed().empty());
  }

  std::unique_ptr<ChildProcess> sim_;
  std::string device_;
};

TEST_F(UnpluggedBoard, Sigusr1HangsUpTheClientAndWithdrawsTheLinksFirst) {
  StartPublished();
  UniqueFd client = OpenClient(device_);
  ASSERT_TRUE(client.Valid());
  ASSERT_TRUE(WriteAll(client.Get(), "#TST"));
  ASSERT_EQ(ReadUpTo(client.Get(), 4), "@TX0");

  sim_->Signal(SIGUSR1);
  ASSERT_TRUE(SeesHangUp(client.Get()));
  // Withdrawn before the hang-up, so a panel that reacts to it at once
  // finds nothing to reopen.
  ExpectWithdrawn();
  // The pseudo-terminal is gone as a device, not merely left unserved.
  EXPECT_FALSE(OpenClient(device_).Valid());
}

// Back on a new pseudo-terminal under the same names, with its relays off
// like a board that lost power, however they were set before.
TEST_F(UnpluggedBoard, Sigusr2RepublishesANewTerminalWithEveryRelayOff) {
  StartPublished({"--state", "5"});
  UniqueFd client = OpenClient(device_);
  ASSERT_TRUE(WriteAll(client.Get(), "#TX1"));
  ASSERT_EQ(ReadUpTo(client.Get(), 4), "@TX1");
  sim_->Signal(SIGUSR1);
  ASSERT_TRUE(SeesHangUp(client.Get()));

  sim_->Signal(SIGUSR2);
  const std::optional<std::string> replugged = sim_->ReadLine(kWait);
  ASSERT_TRUE(replugged.has_value()) << sim_->ReadAllErrors(1s);
  EXPECT_EQ(fs::read_symlink(PublishedPath("bench-board")), fs::path(*replugged));
  EXPECT_EQ(fs::read_symlink(Link()), fs::path(*replugged));
  EXPECT_EQ(Listed(), std::vector{PublishedPath("bench-board").string()});
  EXPECT_EQ(Status(PublishedPath("bench-board")), "@TX0");

  // And it can go and come back again.
  sim_->Signal(SIGUSR1);
  UniqueFd second_client = OpenClient(*replugged);
  EXPECT_TRUE(!second_client.Valid() || SeesHangUp(second_client.Get()));
  sim_->Signal(SIGUSR2);
  const std::optional<std::string> again = sim_->ReadLine(kWait);
  ASSERT_TRUE(again.has_value()) << sim_->ReadAllErrors(1s);
  EXPECT_EQ(Status(Link()), "@TX0");
}

// Standard signals that are pending together are taken lowest number first:
// SIGUSR2 before SIGTERM, whichever order they came in.
TEST_F(UnpluggedBoard, Sigusr2WhilePluggedInChangesNothing) {
  StartPublished({"--state", "15"});
  sim_->Signal(SIGUSR2);
  sim_->Signal(SIGTERM);
  EXPECT_EQ(sim_->WaitForExit(kWait), 0);
  // No second terminal was made.
  EXPECT_EQ(sim_->ReadAllOutput(1s), "");
  ExpectWithdrawn();
}

TEST_F(UnpluggedBoard, EndsCleanlyWhileUnplugged) {
  StartPublished();
  UniqueFd client = OpenClient(device_);
  sim_->Signal(SIGUSR1);
  ASSERT_TRUE(SeesHangUp(client.Get()));
  sim_->Signal(SIGUSR1);  // already unplugged: nothing happens
  sim_->Signal(SIGTERM);
  EXPECT_EQ(sim_->WaitForExit(kWait), 0);
  EXPECT_EQ(sim_->ReadAllErrors(1s), "");
  ExpectWithdrawn();
}

// Meanwhile another simulator took the name: the board cannot come back
// under it, and says so rather than come back unnamed.
TEST_F(UnpluggedBoard, ReplugRefusedWhenTheNameWasTakenMeanwhile) {
  StartPublished();
  UniqueFd client = OpenClient(device_);
  sim_->Signal(SIGUSR1);
  ASSERT_TRUE(SeesHangUp(client.Get()));
  auto other = Start({"--publish", "bench-board"});
  ASSERT_TRUE(other->ReadLine(kWait).has_value()) << other->ReadAllErrors(1s);

  sim_->Signal(SIGUSR2);
  EXPECT_EQ(sim_->WaitForExit(kWait), 1);
  const std::string errors = sim_->ReadAllErrors(1s);
  EXPECT_NE(errors.find(std::to_string(other->Pid())), std::string::npos) << errors;
  EXPECT_FALSE(fs::exists(fs::symlink_status(Link())));
  EXPECT_EQ(Status(PublishedPath("bench-board")), "@TX0");
}

// Packaging checks and people read the version without a board being made
// or anything published.
TEST_F(RelayBoardSimProgram, VersionIsOneLineAndPublishesNothing) {
  auto sim = Start({"--version"});
  EXPECT_EQ(sim->WaitForExit(kWait), 0);
  EXPECT_EQ(sim->ReadAllOutput(1s), "relay-board-sim " RELAY_PANEL_VERSION "\n");
  EXPECT_FALSE(fs::exists(runtime_dir_ / "relay-panel"));
}

const std::vector<std::string> kBadArguments[] = {
    {"--state", "16"},
    {"--state", "-1"},
    {"--state", "x"},
    {"--state"},
    {"--delay", "-5"},
    {"--delay", "10ms"},
    {"--status-every", "0"},
    {"--flood", "0"},
    {"--flood", ""},
    {"--publish", "a/b"},
    {"--publish", ".."},
    {"--publish", "."},
    {"--publish", ".hidden"},
    {"--publish", ""},
    {"--publish"},
    {"--bogus"},
    {"extra"},
    {"--all-off-status", "@TS0"},
    {"--all-off-status"},
    {"--fault", "no-such-fault"},
    {"--fault"},
};

TEST_F(RelayBoardSimProgram, RefusesBadArgumentsWithStatus2) {
  for (const std::vector<std::string>& args : kBadArguments) {
    const std::string shown = ::testing::PrintToString(args);
    auto sim = Start(args);
    EXPECT_EQ(sim->WaitForExit(kWait), 2) << shown;
    EXPECT_EQ(sim->ReadAllOutput(1s), "") << shown;
    EXPECT_NE(sim->ReadAllErrors(1s), "") << shown;
  }
  EXPECT_FALSE(fs::exists(runtime_dir_ / "relay-panel"));
}

}  // namespace
}  // namespace relay::sim
