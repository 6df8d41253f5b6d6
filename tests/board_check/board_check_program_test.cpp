// relay-board-check run as a student or a grader runs it, against the
// simulated board played in this process (so the test sees the relays as
// they really are) or run as relay-board-sim: the good firmware of both
// kinds, and each firmware fault, which must be flagged by the check meant
// for it and by no other.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <thread>

#include "serial/serial_port.h"
#include "sim/simulated_board.h"
#include "tests/board_check/report_verdicts.h"
#include "tests/support/child_process.h"
#include "tests/support/fake_panel.h"
#include "tests/support/temporary_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using relay::sim::FirmwareFault;
using relay::testing::ChildProcess;
using relay::testing::Verdicts;

constexpr auto kWait = 60s;  // bounds every run; never reached when all is well
// Relays 0 and 1 on: a state no reversed bit order reads the same.
constexpr relay::sim::RelayMask kFound = 0b1100;

struct Finished {
  std::optional<int> status;
  std::string out;
  std::string err;
};

class BoardCheckProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(root_ / "run");
    fs::permissions(root_ / "run", fs::perms::owner_all, fs::perm_options::replace);
    // A panel played in this process shares its board where the program looks.
    setenv("XDG_RUNTIME_DIR", (root_ / "run").c_str(), 1);
  }
  void TearDown() override { fs::remove_all(root_); }

  std::vector<std::string> Environment() const {
    return {"XDG_RUNTIME_DIR=" + (root_ / "run").string(), "LC_ALL=C", "LANGUAGE="};
  }

  std::unique_ptr<ChildProcess> Start(const std::vector<std::string>& args,
                                      std::vector<std::string> env = {}) const {
    // The test's own settings for a name replace the usual ones.
    std::vector<std::string> all = std::move(env);
    for (const std::string& usual : Environment()) {
      const std::string name = usual.substr(0, usual.find('=') + 1);
      if (std::none_of(all.begin(), all.end(), [&](const auto& e) { return e.starts_with(name); }))
        all.push_back(usual);
    }
    return std::make_unique<ChildProcess>(RELAY_BOARD_CHECK_PROGRAM, args, all);
  }

  Finished Finish(ChildProcess& child) const {
    Finished finished;
    finished.out = child.ReadAllOutput(kWait);
    finished.err = child.ReadAllErrors(5s);
    finished.status = child.WaitForExit(5s);
    return finished;
  }

  Finished Run(const std::vector<std::string>& args, std::vector<std::string> env = {}) const {
    return Finish(*Start(args, std::move(env)));
  }

  relay::testing::TemporaryFolder temporary_{"board-check-program"};
  const std::filesystem::path root_ = temporary_.Path();
};

struct FaultRow {
  const char* name;
  relay::sim::BoardOptions board;
  std::map<std::string, std::string> flagged;  // every other check must pass
  relay::sim::RelayMask left;                  // the relays after the run
};

relay::sim::BoardOptions Firmware(
    std::initializer_list<FirmwareFault> faults,
    relay::sim::AllOffStatus all_off = relay::sim::AllOffStatus::kAllOffFrame) {
  relay::sim::BoardOptions options;
  options.initial_mask = kFound;
  options.all_off_status = all_off;
  options.faults = relay::sim::FaultSet(faults);
  return options;
}

const FaultRow kFaultTable[] = {
    {"GoodFirmware", Firmware({}), {}, kFound},
    {"GoodFirmwareWithTheStatusFrameOfNone",
     Firmware({}, relay::sim::AllOffStatus::kStatusFrame),
     {{"status", "WARN"}},
     kFound},
    {"ReversedStatus",
     Firmware({FirmwareFault::kReversedStatus}),
     {{"relay-commands", "FAIL"}},
     kFound},
    {"SilentRelay", Firmware({FirmwareFault::kSilentRelay}), {{"relay-commands", "FAIL"}}, kFound},
    {"LateReplies", Firmware({FirmwareFault::kLateReplies}), {{"reply-time", "WARN"}}, kFound},
    {"LineEnding", Firmware({FirmwareFault::kLineEnding}), {{"only-frames", "WARN"}}, kFound},
    {"Echo", Firmware({FirmwareFault::kEcho}), {{"only-frames", "WARN"}}, kFound},
    // Reset by the check's own first open: found with every relay off.
    {"ResetOnOpen", Firmware({FirmwareFault::kResetOnOpen}), {{"reopen", "FAIL"}}, 0},
    // A burst is commands back to back, a hundred of them.
    {"LosesSecond",
     Firmware({FirmwareFault::kLosesSecond}),
     {{"back-to-back", "FAIL"}, {"burst", "FAIL"}},
     kFound},
    {"DropsSplit", Firmware({FirmwareFault::kDropsSplit}), {{"split", "WARN"}}, kFound},
    {"AnswersUnknown", Firmware({FirmwareFault::kAnswersUnknown}), {{"noise", "FAIL"}}, kFound},
};

class FaultTable : public BoardCheckProgram, public ::testing::WithParamInterface<FaultRow> {};

TEST_P(FaultTable, EachFaultIsFlaggedByItsCheckAloneAndTheRelaysGoBack) {
  const FaultRow& row = GetParam();
  relay::sim::SimulatedBoard board(row.board);
  const Finished run = Run({"--port", board.SlavePath(), "--keep-going"});
  const std::map<std::string, std::string> verdicts = Verdicts(run.out);
  EXPECT_EQ(verdicts.size(), 11u) << run.out;
  for (const auto& [check, verdict] : verdicts) {
    const auto flagged = row.flagged.find(check);
    EXPECT_EQ(verdict, flagged == row.flagged.end() ? "PASS" : flagged->second) << check << "\n"
                                                                                << run.out;
  }
  bool failed = false;
  for (const auto& [check, verdict] : row.flagged) failed = failed || verdict == "FAIL";
  EXPECT_EQ(run.status, failed ? 1 : 0) << run.err;
  EXPECT_NE(run.out.find("Relays put back as they were found"), std::string::npos) << run.out;
  EXPECT_EQ(board.Mask(), row.left);
  EXPECT_EQ(board.Failure(), "");
}

INSTANTIATE_TEST_SUITE_P(Firmware, FaultTable, testing::ValuesIn(kFaultTable),
                         [](const auto& row) { return std::string(row.param.name); });

// By default the check ends at the first failure and says what it left out.
TEST_F(BoardCheckProgram, StopsAtTheFirstFailureUnlessToldToKeepGoing) {
  relay::sim::SimulatedBoard board(Firmware({FirmwareFault::kReversedStatus}));
  const Finished run = Run({"--port", board.SlavePath()});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(Verdicts(run.out),
            (std::map<std::string, std::string>{{"status", "PASS"}, {"relay-commands", "FAIL"}}));
  EXPECT_NE(run.out.find("1 passed, 1 failed, 0 warnings\nNot run: all-relays, repeat, "
                         "only-frames, reply-time, back-to-back, split, noise, burst, reopen "
                         "(stopped at the first failure; --keep-going runs every check)\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(board.Mask(), kFound);
}

struct Interruption {
  int signal_number;
  std::string after;  // sent when the signal comes: the check under way
};

// Replies come late, so that the signal finds the run in the middle of a
// check, with relays switched away from how they were found.
TEST_F(BoardCheckProgram, AnInterruptedRunPutsTheRelaysBackFirst) {
  const Interruption kInterruptions[] = {
      {SIGINT, "#TST#R01"}, {SIGTERM, "#TX1"}, {SIGHUP, "#R01#R11#R21"}};
  for (const Interruption& interruption : kInterruptions) {
    const std::string shown = "signal " + std::to_string(interruption.signal_number);
    relay::sim::SimulatedBoard board(Firmware({FirmwareFault::kLateReplies}));
    auto check = Start({"--port", board.SlavePath()});
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    while (board.Received().find(interruption.after) == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(10ms);
    ASSERT_NE(board.Received().find(interruption.after), std::string::npos) << shown;
    EXPECT_NE(board.Mask(), kFound) << shown;
    check->Signal(interruption.signal_number);
    const Finished run = Finish(*check);
    EXPECT_EQ(run.status, 128 + interruption.signal_number) << shown << run.err;
    EXPECT_EQ(board.Mask(), kFound) << shown;
    EXPECT_NE(run.out.find("(interrupted by signal " + std::to_string(interruption.signal_number) +
                           ")\nRelays put back as they were found: 0 on, 1 on, 2 off, 3 off.\n"),
              std::string::npos)
        << shown << "\n"
        << run.out;
  }
}

TEST_F(BoardCheckProgram, ExitsAsRelayctlDoesWhenThePortIsNotToBeHad) {
  relay::sim::SimulatedBoard board;
  EXPECT_EQ(Run({}).status, 2);
  EXPECT_EQ(Run({"--port"}).status, 2);
  EXPECT_EQ(Run({"--port", board.SlavePath(), "--baud", "fast"}).status, 2);
  const Finished missing = Run({"--port", (root_ / "no-such-port").string()});
  EXPECT_EQ(missing.status, 3);
  EXPECT_NE(missing.err.find("relay-board-check: "), std::string::npos) << missing.err;
  const relay::serial::PortHandle held = relay::serial::OpenExclusive(board.SlavePath());
  ASSERT_NE(held, relay::serial::kNoPort);
  const Finished busy = Run({"--port", board.SlavePath()});
  relay::serial::ClosePort(held);
  EXPECT_EQ(busy.status, 4) << busy.err;
  EXPECT_EQ(board.Received(), "");
}

// The panel would take the board's replies for its own lamps and send its
// operator's clicks between the checks' commands.
TEST_F(BoardCheckProgram, RefusesABoardAnOpenPanelHolds) {
  relay::sim::SimulatedBoard board(Firmware({}));
  relay::testing::FakePanel panel(board.SlavePath());
  ASSERT_TRUE(panel.PortOpen());
  ASSERT_TRUE(panel.Serving());
  const Finished run = Run({"--port", board.SlavePath()});
  EXPECT_EQ(run.status, 4);
  EXPECT_NE(run.err.find("is held by an open relay-panel window"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(board.Mask(), kFound);
}

// The JSON document and the JUnit file parse, and say what the text says.
TEST_F(BoardCheckProgram, WritesJsonAndJunitThatParse) {
  relay::sim::SimulatedBoard board(Firmware({FirmwareFault::kEcho}));
  const fs::path junit = root_ / "report.xml";
  const Finished run = Run({"--port", board.SlavePath(), "--json", "--junit", junit.string()});
  EXPECT_EQ(run.status, 0) << run.err;
  const fs::path json = root_ / "report.json";
  std::ofstream(json) << run.out;
  ChildProcess python("/usr/bin/python3",
                      {"-c",
                       "import json, sys, xml.etree.ElementTree as et\n"
                       "report = json.load(open(sys.argv[1]))\n"
                       "results = {c['name']: c['result'] for c in report['checks']}\n"
                       "suite = et.parse(sys.argv[2]).getroot()\n"
                       "cases = suite.findall('./testsuite/testcase')\n"
                       "print(len(results), results['only-frames'], report['warnings'],\n"
                       "      report['put_back']['confirmed'], suite.get('tests'),\n"
                       "      suite.get('failures'), len(cases), cases[0].get('name'))\n",
                       json.string(), junit.string()});
  EXPECT_EQ(python.ReadAllOutput(kWait), "11 WARN 1 True 11 0 11 status\n")
      << python.ReadAllErrors(1s) << run.out;
  EXPECT_EQ(python.WaitForExit(kWait), 0);
}

TEST_F(BoardCheckProgram, AllBaudsListsTheWindowsSpeedsThatAnswer) {
  relay::sim::SimulatedBoard board(Firmware({}));
  const Finished run = Run({"--port", board.SlavePath(), "--all-bauds", "--baud", "9600"});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(Verdicts(run.out).size(), 12u);
  EXPECT_NE(run.out.find("PASS bauds: sent \"#TST\" at each speed of the window's list"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("got a status at 1200, 2400, 4800, 9600, 19200, 38400, 57600 and 115200 "
                         "baud"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(board.Mask(), kFound);
}

// The faults reach the board through relay-board-sim's own option too.
TEST_F(BoardCheckProgram, FindsAFaultOfTheSimulatorProgram) {
  ChildProcess sim(RELAY_BOARD_SIM_PROGRAM, {"--fault", "line-ending"});
  const std::optional<std::string> device = sim.ReadLine(kWait);
  ASSERT_TRUE(device.has_value()) << sim.ReadAllErrors(1s);
  const Finished run = Run({"--port", *device});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(Verdicts(run.out)["only-frames"], "WARN") << run.out;
  sim.Signal(SIGTERM);
  EXPECT_EQ(sim.WaitForExit(kWait), 0);
}

class PortugueseReport : public BoardCheckProgram {
 protected:
  // The locale is made for the test, in its own folder: the machine need
  // not have it.
  void SetUp() override {
    BoardCheckProgram::SetUp();
    ChildProcess localedef("/usr/bin/localedef",
                           {"-i", "pt_BR", "-f", "UTF-8", (root_ / "pt_BR.UTF-8").string()});
    localedef.ReadAllOutput(kWait);
    ASSERT_EQ(localedef.WaitForExit(kWait), 0) << localedef.ReadAllErrors(1s);
  }
  std::vector<std::string> Portuguese() const {
    return {"LOCPATH=" + root_.string(), "LC_ALL=pt_BR.UTF-8", "LANG=pt_BR.UTF-8"};
  }
};

// Portuguese words, and the three verdict words and the checks' names as in
// English, for the scripts that read them.
TEST_F(PortugueseReport, KeepsTheVerdictsAndNamesForScripts) {
  relay::sim::SimulatedBoard board(Firmware({FirmwareFault::kEcho}));
  const Finished run = Run({"--port", board.SlavePath()}, Portuguese());
  EXPECT_EQ(run.status, 0) << run.err;
  const std::map<std::string, std::string> verdicts = Verdicts(run.out);
  EXPECT_EQ(verdicts.size(), 11u) << run.out;
  EXPECT_EQ(verdicts.at("only-frames"), "WARN");
  for (const char* words :
       {"PASS status: enviado \"#TST\"; recebido \"#TST@TSL\"; como foi encontrada, a janela "
        "mostra 0 ligado, 1 ligado, 2 desligado, 3 desligado",
        "WARN only-frames: enviado ", "bytes além dos quadros: um eco do que foi enviado",
        "aprovadas: 10, reprovadas: 0, avisos: 1\n",
        "Relés devolvidos como foram encontrados: 0 ligado, 1 ligado, 2 desligado, 3 desligado."})
    EXPECT_NE(run.out.find(words), std::string::npos) << words << "\nin\n" << run.out;
  EXPECT_EQ(board.Mask(), kFound);
}

TEST_F(PortugueseReport, ExplainsAMistakeInTheArgumentsToo) {
  const Finished run = Run({"--bogus"}, Portuguese());
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err,
            "relay-board-check: argumento desconhecido '--bogus'\n"
            "Tente 'relay-board-check --help'.\n");
}

TEST_F(BoardCheckProgram, VersionAndHelp) {
  EXPECT_EQ(Run({"--version"}).out, "relay-board-check " RELAY_PANEL_VERSION "\n");
  const Finished help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* mentioned : {"--port DEV", "--junit FILE", "--keep-going", "reopen", "130"})
    EXPECT_NE(help.out.find(mentioned), std::string::npos) << mentioned;
}

}  // namespace
