#include "serial/port_discovery.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <list>
#include <set>

#include "serial/published_ports.h"
#include "serial/serial_port.h"
#include "sim/pseudo_terminal.h"
#include "tests/support/temporary_folder.h"

namespace relay::serial {
namespace {

namespace fs = std::filesystem;
using relay::sim::PseudoTerminal;

// A device folder and a published-ports folder made of links, never real
// devices; published boards are pseudo-terminals of the test's own.
class PlacesFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    places_.device_dir = root_ / "dev";
    places_.published_dir = root_ / "relay-panel" / "ports";
    fs::create_directory(places_.device_dir);
    fs::create_directories(places_.published_dir);
    fs::permissions(places_.published_dir.parent_path(), fs::perms::owner_all,
                    fs::perm_options::replace);
    fs::permissions(places_.published_dir, fs::perms::owner_all, fs::perm_options::replace);
  }
  void TearDown() override { temporary_.Clear(); }

  void Link(const fs::path& dir, const std::string& name) {
    fs::create_symlink("/nonexistent-target", dir / name);
  }
  // A board published as a running simulator does it: this process holds the
  // terminal and is named in the record beside the link.
  void Publish(const std::string& name) {
    const PseudoTerminal& terminal = terminals_.emplace_back();
    WriteOwnerRecord(places_.published_dir / name);
    fs::create_symlink(terminal.SlavePath(), places_.published_dir / name);
  }
  std::string Dev(const std::string& name) const { return (places_.device_dir / name).string(); }
  std::string Pub(const std::string& name) const { return (places_.published_dir / name).string(); }

  relay::testing::TemporaryFolder temporary_{"relay-discovery"};
  const std::filesystem::path root_ = temporary_.Path();
  DiscoveryPlaces places_;
  std::list<PseudoTerminal> terminals_;
};

TEST_F(PlacesFixture, CandidatesComeInFamilyThenNumberOrder) {
  for (const char* name :
       {"ttyS10", "ttyS2", "ttyACM0", "ttyUSB10", "ttyUSB2", "rfcomm0", "ttyAMA1", "ttyS0"})
    Link(places_.device_dir, name);
  Publish("zeta-board");
  Publish("alpha-board");

  EXPECT_EQ(
      CandidatePorts(places_),
      (std::vector<std::string>{Dev("ttyUSB2"), Dev("ttyUSB10"), Dev("ttyACM0"), Pub("alpha-board"),
                                Pub("zeta-board"), Dev("ttyS0"), Dev("ttyS2"), Dev("ttyS10"),
                                Dev("ttyAMA1"), Dev("rfcomm0")}));
}

TEST_F(PlacesFixture, OtherNamesAndPlainFilesAreNoCandidates) {
  for (const char* name :
       {"tty0", "ttyUSB", "ttyUSBx", "ttyS-1", "ttyS1a", "console", "ptmx", "ttyprintk"})
    Link(places_.device_dir, name);
  std::ofstream(places_.device_dir / "ttyS3") << "a regular file, not a device";
  std::ofstream(places_.published_dir / "not-a-link") << "x";
  EXPECT_TRUE(CandidatePorts(places_).empty());
}

// Anyone able to write to the published folder or to its parent could plant
// a link to any device there; each must be a real directory of this user's,
// closed to others.
TEST_F(PlacesFixture, PublishedPortsAreListedOnlyFromAPrivateFolderInAPrivateParent) {
  auto add = [](const fs::path& dir, fs::perms perms) {
    fs::permissions(dir, perms, fs::perm_options::add);
  };
  // The folder moved aside and a link to it put in its place.
  auto replace_by_link = [](const fs::path& dir) {
    const fs::path real = dir.string() + "-real";
    fs::rename(dir, real);
    fs::create_symlink(real, dir);
  };
  auto give_away = [](const fs::path& dir) {
    ASSERT_EQ(chown(dir.c_str(), 65534, static_cast<gid_t>(-1)), 0);
  };
  struct Case {
    const char* what;
    std::function<void(const fs::path& ports)> spoil;
    bool needs_root;
  };
  const Case cases[] = {
      {"folder writable by others", [&](auto& ports) { add(ports, fs::perms::others_write); },
       false},
      {"folder writable by its group", [&](auto& ports) { add(ports, fs::perms::group_write); },
       false},
      {"parent writable by all", [&](auto& ports) { add(ports.parent_path(), fs::perms::all); },
       false},
      {"parent writable by its group",
       [&](auto& ports) { add(ports.parent_path(), fs::perms::group_write); }, false},
      {"folder a link", [&](auto& ports) { replace_by_link(ports); }, false},
      {"parent a link", [&](auto& ports) { replace_by_link(ports.parent_path()); }, false},
      {"folder of another user", [&](auto& ports) { give_away(ports); }, true},
      {"parent of another user", [&](auto& ports) { give_away(ports.parent_path()); }, true},
  };
  for (const Case& c : cases) {
    if (c.needs_root && getuid() != 0) continue;  // only root can give a folder away
    TearDown();
    SetUp();
    Publish("board");
    ASSERT_EQ(CandidatePorts(places_), std::vector{Pub("board")}) << c.what;
    c.spoil(places_.published_dir);
    EXPECT_TRUE(CandidatePorts(places_).empty()) << c.what;
  }
}

void Repoint(const fs::path& link, const fs::path& target) {
  fs::remove(link);
  fs::create_symlink(target, link);
}

// A stand-in for a simulator, in a process of its own: it records itself
// beside `link`, holds the terminals this process had open when it started
// (it inherits the descriptors) and waits to be killed.
class PublisherProcess {
 public:
  explicit PublisherProcess(const fs::path& link) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      try {
        WriteOwnerRecord(link);
      } catch (...) {
        _exit(1);
      }
      if (write(ready[1], "r", 1) != 1) _exit(1);
      for (;;) pause();
    }
    close(ready[1]);
    char byte = 0;
    if (pid_ > 0 && read(ready[0], &byte, 1) != 1) Kill();
    close(ready[0]);
  }
  ~PublisherProcess() { Kill(); }
  PublisherProcess(const PublisherProcess&) = delete;
  PublisherProcess& operator=(const PublisherProcess&) = delete;

  bool Running() const { return pid_ > 0; }
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

// Only a running simulator that still holds its terminal vouches for its link.
// Once it is gone the link stays behind, and the terminal it points to may go
// to another program (a shell, an ssh session), which must never be offered.
TEST_F(PlacesFixture, ALinkIsListedOnlyWhileItsPublisherRunsAndHoldsItsTerminal) {
  const fs::path link = places_.published_dir / "board";
  const std::string publishers_terminal = terminals_.emplace_back().SlavePath();
  fs::create_symlink(publishers_terminal, link);
  PublisherProcess publisher(link);
  ASSERT_TRUE(publisher.Running());
  EXPECT_EQ(CandidatePorts(places_), std::vector{Pub("board")});

  // A terminal opened since is this process's alone.
  Repoint(link, terminals_.emplace_back().SlavePath());
  EXPECT_TRUE(CandidatePorts(places_).empty());
  Repoint(link, publishers_terminal);
  EXPECT_EQ(CandidatePorts(places_), std::vector{Pub("board")});

  publisher.Kill();
  // This process still holds the terminal, as the program it goes to next would.
  EXPECT_TRUE(CandidatePorts(places_).empty());
  // Nor is it opened when the link was listed, or typed, before that.
  EXPECT_EQ(OpenExclusive(link.string()), kNoPort);
  EXPECT_FALSE(CanOpenExclusive(link.string()));
}

TEST_F(PlacesFixture, ALinkIsListedOnlyWithARecordOfAPublisherHoldingItsTerminal) {
  auto read = [](const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  auto rewrite = [](const fs::path& file, const std::string& text) {
    fs::remove(file);
    std::ofstream(file) << text;
  };
  struct Case {
    const char* what;
    std::function<void(const fs::path& link)> spoil;
  };
  const Case cases[] = {
      {"no record", [&](auto& link) { fs::remove(OwnerRecordPath(link)); }},
      {"an empty record", [&](auto& link) { rewrite(OwnerRecordPath(link), ""); }},
      {"a record of no process", [&](auto& link) { rewrite(OwnerRecordPath(link), "none\n"); }},
      // The same process id, since given to a later process.
      {"a record of another start",
       [&](auto& link) {
         const std::string text = read(OwnerRecordPath(link));
         rewrite(OwnerRecordPath(link), text.substr(0, text.find(' ')) + " 1\n");
       }},
      {"a record that is a link to a good one",
       [&](auto& link) {
         const fs::path elsewhere = root_ / "elsewhere";
         fs::rename(OwnerRecordPath(link), elsewhere);
         fs::create_symlink(elsewhere, OwnerRecordPath(link));
       }},
      {"a link to something that is no device", [&](auto& link) { Repoint(link, root_); }},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    Publish("board");
    ASSERT_EQ(CandidatePorts(places_), std::vector{Pub("board")}) << c.what;
    c.spoil(places_.published_dir / "board");
    EXPECT_TRUE(CandidatePorts(places_).empty()) << c.what;
  }
}

TEST_F(PlacesFixture, MissingFoldersGiveNoCandidates) {
  places_.device_dir = root_ / "absent";
  places_.published_dir = root_ / "absent-too";
  EXPECT_TRUE(CandidatePorts(places_).empty());
}

// What a user who sees no port is told: where the search looked, for which
// names, and why a simulated boards' folder it did not look in was left out.
TEST_F(PlacesFixture, WhyNoCandidatesSaysWhereTheSearchLookedAndForWhat) {
  const struct {
    const char* what;
    std::function<void()> make;
    std::string after_devices;  // PUB stands for the published-ports folder
  } cases[] = {
      {"an empty private folder", [] {}, ", and no simulated board is published in PUB"},
      {"no folder", [&] { fs::remove(places_.published_dir); },
       ", and no simulated board is published in PUB"},
      {"a folder others may write to",
       [&] { fs::permissions(places_.published_dir, fs::perms::all, fs::perm_options::add); },
       ", and the simulated boards' folder PUB is not looked at, as others may write to it"},
      {"no folder to look in", [&] { places_.published_dir.clear(); }, ""},
  };
  for (const auto& row : cases) {
    TearDown();
    SetUp();
    std::string says = "no device under " + places_.device_dir.string() +
                       " matches ttyUSB*, ttyACM*, ttyS*, ttyAMA* or rfcomm*" + row.after_devices;
    if (const auto at = says.find("PUB"); at != std::string::npos)
      says.replace(at, 3, places_.published_dir.string());
    row.make();
    ASSERT_TRUE(CandidatePorts(places_).empty()) << row.what;
    EXPECT_EQ(WhyNoCandidates(places_), says) << row.what;
  }
}

TEST_F(PlacesFixture, ProbesEveryCandidateAndKeepsOnlyThePresentInOrder) {
  for (const char* name : {"ttyUSB0", "ttyUSB1", "ttyS0", "ttyS1"}) Link(places_.device_dir, name);
  const std::set<std::string> openable = {Dev("ttyS1"), Dev("ttyUSB1")};
  std::vector<std::string> probed;
  PortSelection selection;
  PortDiscovery discovery(selection, places_, [&](const std::string& device) {
    probed.push_back(device);
    return openable.count(device) > 0;
  });

  discovery.Reset();
  for (const std::string& c : discovery.Candidates()) {
    selection.PortName = c;
    discovery.Probe();
  }
  EXPECT_EQ(probed, discovery.Candidates());
  EXPECT_EQ(discovery.PresentPorts(), (std::vector<std::string>{Dev("ttyUSB1"), Dev("ttyS1")}));

  // A name that is not a candidate opens but is not recorded.
  selection.PortName = "/elsewhere/ttyUSB9";
  discovery.Probe();
  EXPECT_EQ(discovery.PresentPorts().size(), 2u);
}

TEST_F(PlacesFixture, ASecondSearchForgetsTheFirst) {
  Link(places_.device_dir, "ttyUSB0");
  bool open = true;
  PortSelection selection;
  PortDiscovery discovery(selection, places_, [&](const std::string&) { return open; });
  auto search = [&] {
    discovery.Reset();
    for (const std::string& c : discovery.Candidates()) {
      selection.PortName = c;
      discovery.Probe();
    }
    return discovery.PresentPorts();
  };
  EXPECT_EQ(search(), std::vector<std::string>{Dev("ttyUSB0")});
  EXPECT_EQ(search(), std::vector<std::string>{Dev("ttyUSB0")});
  open = false;
  EXPECT_TRUE(search().empty());
}

}  // namespace
}  // namespace relay::serial
