/*
 * Checks what ListPorts returns, and in what order, for links laid out in a temporary folder, then
 * how PlacesFromEnvironment derives the search folders. The fixture makes an empty pair of folders
 * for each test; Device and Published fill them and return the path string a listing should carry,
 * so expectations compare plain strings. The last test needs no fixture because it only compares
 * path values, but it changes this process's environment and has to put it back.
 */
#include "relayctl/port_listing.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "os/posix/unique_fd.h"
#include "sim/pseudo_terminal.h"
#include "sim/published_port.h"
#include "tests/support/temporary_folder.h"

namespace relay::relayctl {
namespace {

namespace fs = std::filesystem;

// A device folder and a published-ports folder of links, some to
// pseudo-terminals, some to what no port can be.
class PortsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    places_ = {root_ / "dev", root_ / "ports"};
    fs::create_directory(places_.device_dir);
    fs::create_directory(places_.published_dir);
    // Exactly 0700, whatever the umask made of the new folder.
    fs::permissions(places_.published_dir, fs::perms::owner_all, fs::perm_options::replace);
  }
  void TearDown() override { published_.clear(); }

  std::string Device(const std::string& name, const fs::path& target) {
    // The target need not exist, which is how the dangling ttyS0 link below comes about.
    fs::create_symlink(target, places_.device_dir / name);
    return (places_.device_dir / name).string();
  }
  // Published as a simulator publishes its board, which this process then plays.
  std::string Published(const std::string& name, const fs::path& target) {
    published_.push_back(
        std::make_unique<relay::sim::PublishedPort>(places_.published_dir, name, target));
    return (places_.published_dir / name).string();
  }

  relay::testing::TemporaryFolder temporary_{"relayctl-ports"};
  // Initialised from temporary_, so it must stay declared after it.
  const fs::path root_ = temporary_.Path();
  relay::serial::DiscoveryPlaces places_;
  std::vector<std::unique_ptr<relay::sim::PublishedPort>> published_;
};

std::vector<std::string> Paths(const std::vector<PortEntry>& entries) {
  std::vector<std::string> paths;
  for (const PortEntry& entry : entries) paths.push_back(entry.path);
  return paths;
}

TEST_F(PortsFixture, ListsWhatTheSearchListsAndWithAllWhyTheRestIsLeftOut) {
  relay::sim::PseudoTerminal adapter, simulated, held;
  // An flock lock belongs to this one open of the terminal, so another open conflicts with it even
  // within the same process. holder must outlive both listings.
  relay::os::UniqueFd holder(::open(held.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  ASSERT_EQ(::flock(holder.Get(), LOCK_EX | LOCK_NB), 0);
  std::ofstream(root_ / "plain") << "not a port";

  const std::string builtin_missing = Device("ttyS0", root_ / "absent");
  const std::string plain_file = Device("ttyUSB0", root_ / "plain");
  const std::string usb = Device("ttyUSB1", adapter.SlavePath());
  const std::string acm_busy = Device("ttyACM0", held.SlavePath());
  const std::string board = Published("bench-board", simulated.SlavePath());

  EXPECT_EQ(Paths(ListPorts(places_, false)), (std::vector{usb, board}));

  const std::vector<PortEntry> all = ListPorts(places_, true);
  // Neither the order of creation nor the alphabet: ttyUSB comes before ttyACM, and the published
  // board before ttyS0, though that link was made first.
  ASSERT_EQ(Paths(all), (std::vector{plain_file, usb, acm_busy, board, builtin_missing}));
  for (const PortEntry& entry : all) {
    const bool should_be_usable = entry.path == usb || entry.path == board;
    EXPECT_EQ(entry.usable, should_be_usable) << entry.path;
    // A reason is present exactly when the port is unusable.
    EXPECT_EQ(entry.reason.empty(), should_be_usable) << entry.path;
    EXPECT_FALSE(entry.reason.starts_with(entry.path)) << "named once, not twice: " << entry.reason;
    EXPECT_EQ(entry.description.value_or(""), entry.path == board ? "simulated board" : "")
        << entry.path;
  }
}

TEST_F(PortsFixture, NoPortsNoLines) {
  EXPECT_TRUE(ListPorts(places_, false).empty());
  EXPECT_TRUE(ListPorts(places_, true).empty());
}

// The same variables the window honours point the search at test folders.
TEST(SearchPlaces, ComeFromTheEnvironmentAsForTheWindow) {
  const char* device_dir = std::getenv("RELAY_PANEL_DEVICE_DIR");
  const char* runtime_dir = std::getenv("XDG_RUNTIME_DIR");
  // Copied because setenv may invalidate what getenv returned. Unset and empty both become "".
  const std::string saved_device_dir = device_dir ? device_dir : "";
  const std::string saved_runtime_dir = runtime_dir ? runtime_dir : "";

  ::setenv("RELAY_PANEL_DEVICE_DIR", "/tmp/some-devices", 1);
  ::setenv("XDG_RUNTIME_DIR", "/tmp/some-runtime", 1);
  const relay::serial::DiscoveryPlaces places = PlacesFromEnvironment();
  EXPECT_EQ(places.device_dir, fs::path("/tmp/some-devices"));
  EXPECT_EQ(places.published_dir, fs::path("/tmp/some-runtime/relay-panel/ports"));
  ::setenv("RELAY_PANEL_DEVICE_DIR", "", 1);
  // Set but empty falls back to /dev, as an empty path would name no folder.
  EXPECT_EQ(PlacesFromEnvironment().device_dir, fs::path("/dev"));

  // The checks above are EXPECTs, so a failed one still reaches this restore.
  for (const auto& [name, value] : {std::pair{"RELAY_PANEL_DEVICE_DIR", saved_device_dir},
                                    std::pair{"XDG_RUNTIME_DIR", saved_runtime_dir}}) {
    if (value.empty())
      ::unsetenv(name);
    else
      ::setenv(name, value.c_str(), 1);
  }
}

}  // namespace
}  // namespace relay::relayctl
