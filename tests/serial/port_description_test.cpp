#include "serial/port_description.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <list>

#include "serial/published_ports.h"
#include "sim/pseudo_terminal.h"
#include "tests/support/fake_device_tree.h"
#include "tests/support/temporary_folder.h"

namespace relay::serial {
namespace {

namespace fs = std::filesystem;
using relay::sim::PseudoTerminal;
using relay::testing::AddTty;
using relay::testing::TtyLayout;
using relay::testing::UsbIdentity;

// Ports that are the test's pseudo-terminals, linked into a device folder,
// with a device tree and a by-id folder that say what they are.
class DescriptionFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    places_ = {root_ / "dev", root_ / "relay-panel" / "ports", root_ / "sys", root_ / "by-id"};
    for (const fs::path& dir :
         {places_.device_dir, places_.published_dir, places_.sysfs_dir, places_.by_id_dir}) {
      fs::create_directories(dir);
    }
    fs::permissions(places_.published_dir.parent_path(), fs::perms::owner_all,
                    fs::perm_options::replace);
    fs::permissions(places_.published_dir, fs::perms::owner_all, fs::perm_options::replace);
  }

  // A port named `name` in the device folder; its terminal's path is `terminal`.
  std::string AddPort(const std::string& name, std::string* terminal = nullptr) {
    const std::string& slave = terminals_.emplace_back().SlavePath();
    if (terminal != nullptr) *terminal = slave;
    fs::create_symlink(slave, places_.device_dir / name);
    return (places_.device_dir / name).string();
  }
  std::string AddTtyPort(const std::string& name, TtyLayout layout,
                         const UsbIdentity& identity = {}) {
    std::string terminal;
    const std::string path = AddPort(name, &terminal);
    AddTty(places_.sysfs_dir, terminal, name, layout, identity);
    return path;
  }
  void AddById(const std::string& name, const std::string& device) {
    fs::create_symlink(device, places_.by_id_dir / name);
  }

  relay::testing::TemporaryFolder temporary_{"relay-description"};
  const std::filesystem::path root_ = temporary_.Path();
  DiscoveryPlaces places_;
  std::list<PseudoTerminal> terminals_;
};

TEST_F(DescriptionFixture, AUsbAdapterIsNamedByWhatItReportsOfItself) {
  struct Case {
    const char* what;
    TtyLayout layout;
    UsbIdentity identity;
    const char* expected;
  };
  const Case cases[] = {
      {"usb-serial adapter",
       TtyLayout::kUsbSerial,
       {"FTDI", "FT232R USB UART", "A50285BI"},
       "FTDI FT232R USB UART, serial A50285BI"},
      {"ACM board",
       TtyLayout::kAcm,
       {"Arduino (www.arduino.cc)", "0043", "8573632383835"},
       "Arduino (www.arduino.cc) 0043, serial 8573632383835"},
      {"no serial number",
       TtyLayout::kUsbSerial,
       {"Silicon Labs", "CP2102 USB to UART Bridge Controller", ""},
       "Silicon Labs CP2102 USB to UART Bridge Controller"},
      {"product that names its maker",
       TtyLayout::kAcm,
       {"STMicroelectronics", "STMicroelectronics Virtual COM Port", "205E3072"},
       "STMicroelectronics Virtual COM Port, serial 205E3072"},
      {"product only",
       TtyLayout::kUsbSerial,
       {"", "USB-Serial Controller", ""},
       "USB-Serial Controller"},
      {"no names", TtyLayout::kUsbSerial, {"", "", "", "1a86", "7523"}, "USB device 1a86:7523"},
      {"serial number only",
       TtyLayout::kAcm,
       {"", "", "0001", "2e8a", "000a"},
       "USB device 2e8a:000a, serial 0001"},
      // Whatever the adapter says goes on the operator's screen and terminal.
      {"control characters",
       TtyLayout::kUsbSerial,
       {"  Acme\x1b[2J   Corp ", "Relay\rBoard\x7f", "S\t1"},
       "Acme[2J Corp RelayBoard, serial S1"},
  };
  int number = 0;
  for (const Case& c : cases) {
    const std::string port = AddTtyPort("ttyUSB" + std::to_string(number++), c.layout, c.identity);
    EXPECT_EQ(DescribePort(port, places_), c.expected) << c.what;
  }
}

// The tree is looked up by the device itself, so any path that leads to it
// is described alike, and a link merely named like an adapter is not.
TEST_F(DescriptionFixture, ThePathMayBeAnyLinkToTheDevice) {
  std::string terminal;
  const std::string port = AddPort("ttyUSB0", &terminal);
  AddTty(places_.sysfs_dir, terminal, "ttyUSB0", TtyLayout::kUsbSerial,
         {"FTDI", "FT232R USB UART", "A50285BI"});
  AddById("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", port);
  const std::string expected = "FTDI FT232R USB UART, serial A50285BI";
  EXPECT_EQ(DescribePort(port, places_), expected);
  EXPECT_EQ(DescribePort(terminal, places_), expected);
  EXPECT_EQ(
      DescribePort((places_.by_id_dir / "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0").string(),
                   places_),
      expected);

  const std::string impostor = AddPort("ttyUSB1");
  EXPECT_EQ(DescribePort(impostor, places_), "");
}

TEST_F(DescriptionFixture, NothingIsSaidOfWhatTheSystemDoesNotKnow) {
  const std::string built_in = AddTtyPort("ttyS0", TtyLayout::kPlatform);
  const std::string unknown = AddPort("ttyUSB0");
  std::ofstream(places_.device_dir / "ttyUSB1") << "a file is no device";
  for (const std::string& path : {built_in, unknown, (places_.device_dir / "ttyUSB1").string(),
                                  (places_.device_dir / "missing").string(), std::string()}) {
    EXPECT_EQ(DescribePort(path, places_), "") << path;
  }
}

TEST_F(DescriptionFixture, PlacesLeftEmptyAreNotLookedAt) {
  const std::string port =
      AddTtyPort("ttyUSB0", TtyLayout::kUsbSerial, {"FTDI", "FT232R USB UART", "A50285BI"});
  AddById("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", port);
  EXPECT_EQ(DescribePort(port, {places_.device_dir, places_.published_dir, {}, {}}), "");
}

// Without the device tree, udev's link names the adapter: in its own
// spelling, spaces made '_', and without its bus and interface.
TEST_F(DescriptionFixture, AByIdLinkNamesTheAdapterWhenTheTreeSaysNothing) {
  struct Case {
    const char* link;
    const char* expected;
  };
  const Case cases[] = {
      {"usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "FTDI FT232R USB UART A50285BI"},
      {"usb-Arduino__www.arduino.cc__0043_8573632383835-if00",
       "Arduino www.arduino.cc 0043 8573632383835"},
      {"usb-1a86_USB_Serial-if00-port0", "1a86 USB Serial"},
  };
  int number = 0;
  for (const Case& c : cases) {
    const std::string port = AddPort("ttyUSB" + std::to_string(number++));
    AddById(c.link, port);
    EXPECT_EQ(DescribePort(port, places_), c.expected) << c.link;
  }
  // The tree, in the adapter's own words, wins over the link's spelling.
  const std::string both =
      AddTtyPort("ttyACM0", TtyLayout::kAcm, {"Raspberry Pi", "Pico", "E66038B7134F7B2F"});
  AddById("usb-Raspberry_Pi_Pico_E66038B7134F7B2F-if00", both);
  EXPECT_EQ(DescribePort(both, places_), "Raspberry Pi Pico, serial E66038B7134F7B2F");
}

// A tree that is not the kernel's may hold anything where an attribute
// should be: describing must not wait on it.
TEST_F(DescriptionFixture, AnAttributeThatIsNoFileIsLeftOut) {
  const std::string port =
      AddTtyPort("ttyUSB0", TtyLayout::kUsbSerial, {"FTDI", "FT232R USB UART", "A50285BI"});
  const fs::path adapter =
      fs::canonical(places_.sysfs_dir / "class" / "tty" / "ttyUSB0" / "device" / ".." / "..");
  fs::remove(adapter / "manufacturer");
  ASSERT_EQ(mkfifo((adapter / "manufacturer").c_str(), 0600), 0);
  fs::remove(adapter / "serial");
  fs::create_directory(adapter / "serial");
  EXPECT_EQ(DescribePort(port, places_), "FT232R USB UART");
}

// Only while its simulator runs and holds the terminal is a published
// board one; by its link or by its terminal.
TEST_F(DescriptionFixture, ABoardARunningSimulatorPublishesIsASimulatedBoard) {
  const PseudoTerminal& terminal = terminals_.emplace_back();
  const fs::path link = places_.published_dir / "bench-board";
  WriteOwnerRecord(link);
  fs::create_symlink(terminal.SlavePath(), link);
  EXPECT_EQ(DescribePort(link.string(), places_), "simulated board");
  EXPECT_EQ(DescribePort(terminal.SlavePath(), places_), "simulated board");

  fs::remove(OwnerRecordPath(link));
  EXPECT_EQ(DescribePort(link.string(), places_), "");
}

}  // namespace
}  // namespace relay::serial
