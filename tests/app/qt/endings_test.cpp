// However the panel ends, the port it had open is left as it was found: its
// settings record as before the open, and no exclusive hold left on it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "sim/pseudo_terminal.h"
#include "tests/support/line_settings.h"
#include "tests/support/temporary_folder.h"

// Checks, from outside the process, that a serial port is restored after the panel holding it
// ends. The fixture offers the slave side of a pseudo-terminal as a port in a temporary device
// folder, and records its line settings before a panel exists. Each case starts the panel as a
// child, waits for its "open" line, ends it by a signal or its own exit(), then reaps it and
// compares settings and exclusive flag with the start. The child must be reaped before that
// comparison, since until then it may still be restoring the port.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using relay::testing::LineSnapshot;
using relay::testing::ReadLine;

// The panel program, its standard output on a pipe; killed if still running.
class PanelProcess {
 public:
  PanelProcess(const fs::path& device_dir, const char* how) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    out_.Reset(out[0]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The dup2 copy loses close-on-exec while both original pipe ends keep it, so the child holds
    // the pipe only as its standard output. With the parent's write end closed below, a child that
    // dies early gives end of file instead of a full wait.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    const std::string dir = device_dir.string();
    char* argv[] = {const_cast<char*>(PANEL_ENDINGS_CHILD), const_cast<char*>(dir.c_str()),
                    const_cast<char*>(how), nullptr};
    if (posix_spawn(&pid_, PANEL_ENDINGS_CHILD, &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
  }
  ~PanelProcess() {
    // A filled status_ means the child is already reaped and its pid may belong to another
    // process. The check on pid_ matters too: kill(-1) would signal every process the user may
    // signal.
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  // The first line it prints, or nothing within `limit`.
  std::string FirstLine(std::chrono::milliseconds limit) {
    std::string line;
    pollfd watched{out_.Get(), POLLIN, 0};
    char c = 0;
    while (::poll(&watched, 1, static_cast<int>(limit.count())) > 0 &&
           ::read(out_.Get(), &c, 1) == 1 && c != '\n')
      line += c;
    return line;
  }

  void Signal(int signal_number) { ::kill(pid_, signal_number); }

  // The wait status once it has ended, or nothing within `limit`.
  std::optional<int> WaitForEnd(std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      int status = 0;
      // Keeping the status here is what stops the destructor from killing or waiting for this pid
      // again.
      if (::waitpid(pid_, &status, WNOHANG) == pid_) return status_ = status;
      std::this_thread::sleep_for(10ms);
    }
    return std::nullopt;
  }

 private:
  pid_t pid_ = -1;
  relay::os::UniqueFd out_;
  std::optional<int> status_;
};

class PanelEnding : public ::testing::Test {
 protected:
  PanelEnding() {
    // Resource limits are inherited, so setting this in the test process covers each panel spawned
    // later.
    const rlimit no_core_files{0, 0};  // the crash cases would leave them behind
    ::setrlimit(RLIMIT_CORE, &no_core_files);
    fs::create_directories(device_dir_);
    fs::create_symlink(pty_.SlavePath(), device_dir_ / "ttyUSB0");
  }

  // Asks through a descriptor that is already open, because the exclusive flag makes new opens
  // fail.
  bool Exclusive() const {
    int exclusive = 0;
    return ::ioctl(pty_.SlaveFd(), TIOCGEXCL, &exclusive) == 0 && exclusive != 0;
  }
  LineSnapshot Line() const { return ReadLine(pty_.MasterFd()); }

  // Starts the panel on the board's port and waits until it has it open.
  std::unique_ptr<PanelProcess> StartWithPortOpen(const char* how = "") {
    auto panel = std::make_unique<PanelProcess>(device_dir_, how);
    EXPECT_EQ(panel->FirstLine(20s), "open");
    EXPECT_TRUE(Exclusive());
    // Without this, a panel that never touched the settings would pass the later comparison
    // trivially.
    EXPECT_FALSE(Line() == before_);
    return panel;
  }

  void ExpectPortAsFound() {
    EXPECT_TRUE(Line() == before_) << "the settings record was not put back";
    EXPECT_FALSE(Exclusive()) << "the exclusive hold outlived the panel";
  }

  relay::sim::PseudoTerminal pty_;
  relay::testing::TemporaryFolder root_{"relay-panel-endings"};
  const fs::path device_dir_ = root_ / "dev";
  // Initialised after pty_, which it reads, and before a test body can start a panel.
  const LineSnapshot before_ = ReadLine(pty_.MasterFd());
};

TEST_F(PanelEnding, StopSignalsCloseAsTheWindowDoesAndExitWith128PlusTheSignal) {
  // The passes share one pseudo-terminal, so each panel must find the port as the last one left
  // it. SIGTERM is 15, for example, so its pass expects exit code 143.
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signal_number));
    auto panel = StartWithPortOpen();
    panel->Signal(signal_number);
    const std::optional<int> status = panel->WaitForEnd(20s);
    ASSERT_TRUE(status.has_value());
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 128 + signal_number);
    ExpectPortAsFound();
  }
}

TEST_F(PanelEnding, CrashSignalsStillPutThePortBack) {
  for (const int signal_number : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) {
    SCOPED_TRACE(strsignal(signal_number));
    auto panel = StartWithPortOpen();
    panel->Signal(signal_number);
    const std::optional<int> status = panel->WaitForEnd(20s);
    ASSERT_TRUE(status.has_value());
    // The panel must die of the signal itself, not turn it into an exit code, so its parent still
    // sees a crash.
    ASSERT_TRUE(WIFSIGNALED(*status));
    EXPECT_EQ(WTERMSIG(*status), signal_number);
    ExpectPortAsFound();
  }
}

TEST_F(PanelEnding, ExitFromInsideALibraryStillPutsThePortBack) {
  // No signal is sent here: the child's timer calls exit(1) from inside the event loop, so
  // RunPanel never returns to main.
  auto panel = StartWithPortOpen("exit");
  const std::optional<int> status = panel->WaitForEnd(20s);
  ASSERT_TRUE(status.has_value());
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 1);
  ExpectPortAsFound();
}

}  // namespace
