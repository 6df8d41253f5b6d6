/*
 * Asks IsSerialTerminal about a table of device numbers against a small sysfs tree in a temporary
 * folder, so the answers do not depend on the devices of the machine running the test. The
 * fixture's constructor builds the tree before the test body hands its root over with each number.
 * Numbers left out of the tree matter too: 136:7 has no link and must pass, 204:64 has none and
 * must fail.
 */
#include "serial/posix/terminal_device.h"

#include <gtest/gtest.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/temporary_folder.h"

namespace relay::serial::posix {
namespace {

namespace fs = std::filesystem;

// A sysfs of our own: /dev/char/MAJOR:MINOR/subsystem links, as the kernel
// lays them out, for the devices of the table below.
class FakeSysfs : public ::testing::Test {
 protected:
  FakeSysfs() {
    Add("4:0", "tty");      // tty0, a virtual console
    Add("4:64", "tty");     // ttyS0
    Add("5:0", "tty");      // /dev/tty
    Add("5:1", "tty");      // /dev/console
    Add("5:2", "tty");      // /dev/ptmx
    Add("188:0", "tty");    // ttyUSB0
    Add("166:3", "tty");    // ttyACM3
    Add("1:3", "mem");      // /dev/null
    Add("1:5", "mem");      // /dev/zero
    Add("10:130", "misc");  // /dev/watchdog
    Add("89:0", "i2c-dev");
  }

  void Add(const std::string& entry, const std::string& subsystem) {
    const fs::path dir = root_ / "dev/char" / entry;
    fs::create_directories(dir);
    fs::create_directories(root_ / "class" / subsystem);
    // The target is relative to the link's own folder: three steps up from dev/char/4:64 lie root_
    // and then class/tty.
    fs::create_directory_symlink("../../../class/" + subsystem, dir / "subsystem");
  }

  // Declared ahead of root_, which is initialised from its path.
  relay::testing::TemporaryFolder temporary_{"relay-panel-sysfs"};
  const fs::path root_ = temporary_.Path();
};

// A link to the tty subsystem is not enough: 4:0 and 4:64 both have one, yet only the second
// passes.
TEST_F(FakeSysfs, OnlySerialTerminalsAndPtySlavesPass) {
  const struct {
    unsigned major, minor;
    bool serial;
    const char* what;
  } kDevices[] = {
      {4, 64, true, "ttyS0"},
      {188, 0, true, "ttyUSB0"},
      {166, 3, true, "ttyACM3"},
      {136, 7, true, "/dev/pts/7"},
      {143, 1023, true, "the last pty slave major"},
      {4, 0, false, "tty0, a virtual console"},
      {4, 63, false, "tty63, a virtual console"},
      {5, 0, false, "/dev/tty, the controlling-terminal alias"},
      {5, 1, false, "/dev/console"},
      {5, 2, false, "/dev/ptmx, the multiplexer"},
      {1, 3, false, "/dev/null"},
      {1, 5, false, "/dev/zero"},
      {10, 130, false, "/dev/watchdog"},
      {89, 0, false, "i2c-0"},
      {135, 0, false, "below the pty slave majors, not in sysfs"},
      {144, 0, false, "above the pty slave majors, not in sysfs"},
      {204, 64, false, "a tty major that sysfs does not list"},
  };
  for (const auto& device : kDevices) {
    SCOPED_TRACE(device.what);
    EXPECT_EQ(IsSerialTerminal(makedev(device.major, device.minor), root_), device.serial);
  }
}

}  // namespace
}  // namespace relay::serial::posix
