// relay-board-check.exe, the Windows program, run as a user runs it: under
// Wine, on the COM port scripts/test-wine.sh maps to the pseudo-terminal of
// the Linux relay-board-sim. The environment names them:
//   RELAY_WINE_PORT  the COM port of the good board, such as COM7
//   RELAY_WINE_SIM   Linux's relay-board-sim, to play a faulty board too
// Without them the tests that need a board skip.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tests/board_check/report_verdicts.h"
#include "tests/support/win32/run_program.h"

namespace {

using relay::testing::ProgramResult;
using relay::testing::Verdicts;

constexpr int kChecks = 11;

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The locale's variables for the programs this test starts: English, or
// Brazilian Portuguese as a Unix shell says it. An empty variable is as one
// not set.
const std::vector<std::string> kEnglish = {"LC_ALL=", "LC_MESSAGES=", "LANG=C"};
const std::vector<std::string> kPortuguese = {"LC_ALL=", "LC_MESSAGES=", "LANG=pt_BR.UTF-8"};

// The program with `arguments`; its standard output with Windows's line
// ends taken off.
ProgramResult RunCheck(const std::string& arguments,
                       const std::vector<std::string>& locale = kEnglish) {
  ProgramResult result =
      relay::testing::RunProgram(relay::testing::WinePathOf(RELAY_BOARD_CHECK_PROGRAM),
                                 "relay-board-check " + arguments, locale);
  std::erase(result.output, '\r');
  return result;
}

bool Says(const std::string& text, const std::string& words) {
  return text.find(words) != std::string::npos;
}

class BoardCheckOnWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = Variable("RELAY_WINE_PORT");
    if (port_.empty())
      GTEST_SKIP() << "no COM port mapped to a simulated board; scripts/test-wine.sh maps one";
  }

  std::string port_;
};

TEST_F(BoardCheckOnWindows, PassesEveryCheckOnTheGoodBoard) {
  const ProgramResult run = RunCheck("--port " + port_);
  ASSERT_TRUE(run.started);
  EXPECT_EQ(run.exit_code, 0u) << run.output;
  const std::map<std::string, std::string> verdicts = Verdicts(run.output);
  EXPECT_EQ(verdicts.size(), static_cast<std::size_t>(kChecks)) << run.output;
  for (const auto& [check, verdict] : verdicts) EXPECT_EQ(verdict, "PASS") << check;
  EXPECT_TRUE(Says(run.output, "relay-board-check: \\\\.\\" + port_ + " at 115200 baud\n"))
      << run.output;
  EXPECT_TRUE(Says(run.output,
                   "11 passed, 0 failed, 0 warnings\nRelays put back as they were "
                   "found: "))
      << run.output;
}

// The three verdict words and the checks' names stay English, for scripts.
TEST_F(BoardCheckOnWindows, ReportsInPortugueseForPtBr) {
  const ProgramResult run = RunCheck("--port " + port_, kPortuguese);
  EXPECT_EQ(run.exit_code, 0u) << run.output;
  const std::map<std::string, std::string> verdicts = Verdicts(run.output);
  EXPECT_EQ(verdicts.size(), static_cast<std::size_t>(kChecks)) << run.output;
  for (const auto& [check, verdict] : verdicts) EXPECT_EQ(verdict, "PASS") << check;
  for (const char* words :
       {"relay-board-check: \\\\.\\COM", " a 115200 baud\n",
        "PASS status: enviado \"#TST\"; recebido ", "aprovadas: 11, reprovadas: 0, avisos: 0\n",
        "Relés devolvidos como foram encontrados: "})
    EXPECT_TRUE(Says(run.output, words)) << words << "\nin\n" << run.output;
}

// A second board, played by Linux's relay-board-sim with the firmware fault
// `fault`, on COM8 while this object lives: Wine looks its COM ports up
// among the prefix's links as they are opened.
class FaultyBoard {
 public:
  explicit FaultyBoard(const std::string& fault) {
    const std::string simulator = Variable("RELAY_WINE_SIM");
    const std::string prefix = Variable("WINEPREFIX");
    if (simulator.empty() || prefix.empty()) return;
    link_ = prefix + "/dosdevices/com8";
    // Bounded by timeout, should the test end before it puts the board away.
    const ProgramResult started = relay::testing::RunLinuxCommand(
        "out=$(mktemp) && { timeout 300 " + simulator + " --fault " + fault +
        " >$out 2>/dev/null </dev/null & pid=$!; } && for try in $(seq 100); do [ -s $out ] "
        "&& break; sleep 0.1; done && pty=$(head -n1 $out) && rm -f $out && ln -sfn $pty " +
        link_ + " && echo $pid");
    if (started.exit_code == 0 && !started.output.empty()) pid_ = std::stol(started.output);
  }
  ~FaultyBoard() {
    if (pid_ == 0) return;
    relay::testing::RunLinuxCommand("kill " + std::to_string(pid_) + "; rm -f " + link_);
  }
  FaultyBoard(const FaultyBoard&) = delete;
  FaultyBoard& operator=(const FaultyBoard&) = delete;

  bool Playing() const { return pid_ != 0; }

 private:
  std::string link_;
  long pid_ = 0;
};

TEST_F(BoardCheckOnWindows, ExitsAsOnLinux) {
  EXPECT_EQ(RunCheck("").exit_code, 2u);
  EXPECT_EQ(RunCheck("--bogus").exit_code, 2u);
  EXPECT_EQ(RunCheck("--port " + port_ + " --baud fast").exit_code, 2u);
  // COM9 is none of the prefix's ports.
  EXPECT_EQ(RunCheck("--port COM9").exit_code, 3u);
  const FaultyBoard board("reversed-status");
  if (!board.Playing()) GTEST_SKIP() << "no second board: RELAY_WINE_SIM names relay-board-sim";
  const ProgramResult run = RunCheck("--port COM8");
  EXPECT_EQ(run.exit_code, 1u) << run.output;
  EXPECT_EQ(Verdicts(run.output),
            (std::map<std::string, std::string>{{"status", "PASS"}, {"relay-commands", "FAIL"}}))
      << run.output;
}

}  // namespace
