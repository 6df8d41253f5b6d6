#include "serial/port_diagnosis.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "sim/pseudo_terminal.h"
#include "tests/support/temporary_folder.h"

namespace relay::serial {
namespace {

namespace fs = std::filesystem;

TEST(OpenFailureDiagnosis, NamesTheReasonInWords) {
  const struct {
    std::errc why;
    const char* expected;
  } kCases[] = {
      {std::errc::no_such_file_or_directory, "/tmp/test-devices/ttyUSB9: no such device"},
      {std::errc::no_such_device_or_address, "/tmp/test-devices/ttyUSB9: no such device"},
      {std::errc::inappropriate_io_control_operation,
       "/tmp/test-devices/ttyUSB9: not a serial port"},
      {std::errc::io_error,
       "/tmp/test-devices/ttyUSB9: input/output error: no hardware answers at this port"},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(DiagnoseOpenFailure("/tmp/test-devices/ttyUSB9", std::make_error_code(c.why)),
              c.expected);
}

// A /proc of our own: a program holding the port, and ModemManager running.
class FakeProc : public ::testing::Test {
 protected:
  FakeProc() {
    fs::create_directories(dev_);
    fs::create_symlink(pty_.SlavePath(), dev_ / "ttyUSB0");
    fs::create_symlink(pty_.SlavePath(), dev_ / "ttyS4");
    AddProcess("4242", "minicom", pty_.SlavePath());
    AddProcess("4343", "bash", "/dev/null");
  }

  void AddProcess(const std::string& pid, const std::string& name, const fs::path& open_file) {
    fs::create_directories(places_.proc / pid / "fd");
    std::ofstream(places_.proc / pid / "comm") << name << "\n";
    fs::create_symlink(open_file, places_.proc / pid / "fd" / "3");
  }

  std::string Busy(const fs::path& device) const {
    return DiagnoseOpenFailure(device.string(),
                               std::make_error_code(std::errc::device_or_resource_busy), places_);
  }

  relay::sim::PseudoTerminal pty_;
  relay::testing::TemporaryFolder temporary_{"relay-panel-diagnosis"};
  const fs::path root_ = temporary_.Path();
  const fs::path dev_ = root_ / "dev";
  DiagnosisPlaces places_{root_ / "proc"};
};

TEST_F(FakeProc, BusyPortNamesTheProgramHoldingIt) {
  EXPECT_EQ(Busy(dev_ / "ttyS4"),
            (dev_ / "ttyS4").string() + ": busy: held by another program (pid 4242, minicom)");
}

// The lock holder is named, not every program with the port open: a
// simulated board keeps its own end of the terminal open without the lock.
TEST_F(FakeProc, WhenThePortIsLockedOnlyTheLockHolderIsNamed) {
  AddProcess("5151", "relayctl", pty_.SlavePath());
  struct stat st {};
  ASSERT_EQ(::stat(pty_.SlavePath().c_str(), &st), 0);
  char where[64];
  std::snprintf(where, sizeof where, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  std::ofstream(places_.proc / "locks")
      << "1: POSIX  ADVISORY  WRITE 4242 " << where << " 0 EOF\n"
      << "2: FLOCK  ADVISORY  WRITE 5151 " << where << " 0 EOF\n"
      << "2: -> FLOCK  ADVISORY  WRITE 4343 " << where << " 0 EOF\n"
      << "3: FLOCK  ADVISORY  WRITE 4343 00:01:1 0 EOF\n";
  EXPECT_EQ(Busy(dev_ / "ttyS4"),
            (dev_ / "ttyS4").string() + ": busy: held by another program (pid 5151, relayctl)");
}

TEST_F(FakeProc, ModemManagerIsNamedForUsbAdaptersOnly) {
  AddProcess("77", "ModemManager", "/dev/null");
  EXPECT_EQ(Busy(dev_ / "ttyUSB0"), (dev_ / "ttyUSB0").string() +
                                        ": busy: held by another program (pid 4242, minicom)"
                                        "; ModemManager is running and is known to grab USB "
                                        "serial adapters");
  EXPECT_EQ(Busy(dev_ / "ttyS4").find("ModemManager"), std::string::npos);
}

// Joining a group is advised only for the serial-port groups: any other group
// a device may belong to grants far more than the port (root, the terminals
// of every login, disks). The test's own pseudo-terminal is given each group
// in turn; this process is in none of them but root's.
TEST(OpenFailureDiagnosis, AdvisesJoiningOnlySerialGroups) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a device another group needs root";
  relay::sim::PseudoTerminal pty;
  const auto denied = std::make_error_code(std::errc::permission_denied);
  const struct {
    const char* group;
    bool joining_advised;
  } cases[] = {{"dialout", true}, {"uucp", true}, {"tty", false}, {"disk", false}};
  for (const auto& row : cases) {
    const group* owner = ::getgrnam(row.group);
    if (owner == nullptr) continue;  // a system without that group
    ASSERT_EQ(::chown(pty.SlavePath().c_str(), static_cast<uid_t>(-1), owner->gr_gid), 0);
    const std::string line = DiagnoseOpenFailure(pty.SlavePath(), denied);
    const std::string join = std::string("usermod -aG ") + row.group;
    EXPECT_EQ(line.find(join) != std::string::npos, row.joining_advised) << line;
    if (!row.joining_advised) {
      EXPECT_NE(line.find("not a serial-port group"), std::string::npos) << line;
    }
  }
}

}  // namespace
}  // namespace relay::serial
