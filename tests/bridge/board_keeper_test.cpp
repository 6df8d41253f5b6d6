// The keeper against the simulated board on a pseudo-terminal, behind a link
// that stays through unplugging and replugging; never a real serial device.
#include "bridge/board_keeper.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <variant>

#include "serial/serial_port.h"
#include "share/panel_client.h"
#include "sim/pluggable_board.h"
#include "tests/support/fake_panel.h"
#include "tests/support/line_settings.h"
#include "tests/support/temporary_folder.h"

namespace relay::bridge {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kPatience = 10s;  // bounds every wait; never reached when all is well
// A reply bound that a loaded machine under a sanitizer still keeps: the
// simulator answers at once, so only a silent board waits it out.
constexpr KeeperTiming kQuick{.reply_bound = 1500ms, .retry_interval = 200ms, .most_waiting = 32};

// What the keeper told, in order: "Online", "Offline", "2=ON".
class Recorder : public BoardEvents {
 public:
  void Availability(bool online) override { Add(online ? "Online" : "Offline"); }
  void RelayReported(int relay, RelayState state) override {
    Add(std::to_string(relay) + (state == RelayState::kOn ? "=ON" : "=OFF"));
  }
  bool WaitFor(const std::function<bool(const std::vector<std::string>&)>& done) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kPatience, [&] { return done(told_); });
  }
  bool WaitForCount(const std::string& event, std::size_t count) {
    return WaitFor([&](const std::vector<std::string>& told) {
      return static_cast<std::size_t>(std::count(told.begin(), told.end(), event)) >= count;
    });
  }
  std::vector<std::string> Told() {
    std::lock_guard lock(mutex_);
    return told_;
  }
  std::size_t Count(const std::string& event) {
    const std::vector<std::string> told = Told();
    return static_cast<std::size_t>(std::count(told.begin(), told.end(), event));
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    told_.clear();
  }

 private:
  void Add(std::string event) {
    {
      std::lock_guard lock(mutex_);
      told_.push_back(std::move(event));
    }
    changed_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> told_;
};

class Keeper : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(root_ / "run");
    fs::permissions(root_ / "run", fs::perms::owner_all, fs::perm_options::replace);
    // The keeper's share, and relayctl's look for it, in the test's own folder.
    setenv("XDG_RUNTIME_DIR", (root_ / "run").c_str(), 1);
    unsetenv("RELAY_PANEL_SHARE");
  }
  void TearDown() override {
    keeper_.reset();
    board_.reset();
    temporary_.Clear();
  }

  void PlugBoard(sim::BoardOptions options = {}) {
    board_ = std::make_unique<sim::PluggableBoard>(
        options, sim::PublishPlaces{.folder = {}, .name = {}, .link = Link()});
  }
  void StartKeeper(PowerOn power_on = {}, KeeperTiming timing = kQuick) {
    BoardSettings settings;
    settings.name = "bench1";
    settings.port = Link();
    settings.power_on = power_on;
    keeper_ = std::make_unique<BoardKeeper>(settings, events_, timing);
    keeper_->Start();
  }
  std::string Link() const { return (root_ / "board").string(); }
  std::string Sent() { return board_->Board().Received(); }
  bool WaitForSent(const std::string& expected) {
    return board_->Board().WaitForReceived(expected.size(), kPatience) && Sent() == expected;
  }
  bool WaitForMask(sim::RelayMask mask) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (board_->Board().Mask() != mask) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(10ms);
    }
    return true;
  }

  relay::testing::TemporaryFolder temporary_{"bridge-keeper"};
  const std::filesystem::path root_ = temporary_.Path();
  Recorder events_;
  std::unique_ptr<sim::PluggableBoard> board_;
  std::unique_ptr<BoardKeeper> keeper_;
};

constexpr sim::AllOffStatus kFirmwares[] = {sim::AllOffStatus::kAllOffFrame,
                                            sim::AllOffStatus::kStatusFrame};

TEST_F(Keeper, OnlineOnceTheStatusReplyHasReportedEveryRelay) {
  for (const auto firmware : kFirmwares) {
    for (const sim::RelayMask mask : {sim::RelayMask{0}, sim::RelayMask{0x09}}) {
      SCOPED_TRACE(::testing::Message() << "firmware " << static_cast<int>(firmware) << " mask "
                                        << static_cast<int>(mask));
      events_.Clear();
      PlugBoard({.initial_mask = mask, .all_off_status = firmware});
      StartKeeper();
      ASSERT_TRUE(events_.WaitForCount("Online", 1));
      const bool on0 = (mask & 0x08) != 0, on3 = (mask & 0x01) != 0;
      EXPECT_EQ(events_.Told(), (std::vector<std::string>{on0 ? "0=ON" : "0=OFF", "1=OFF", "2=OFF",
                                                          on3 ? "3=ON" : "3=OFF", "Online"}));
      EXPECT_EQ(Sent(), "#TST");  // keep: the status alone, and nothing polled after it
      std::this_thread::sleep_for(3 * kQuick.retry_interval);
      EXPECT_EQ(Sent(), "#TST");
      TearDown();
      SetUp();
    }
  }
}

TEST_F(Keeper, CommandsGoOneAtATimeEachConfirmedByTheBoard) {
  PlugBoard();
  StartKeeper();
  ASSERT_TRUE(events_.WaitForCount("Online", 1));
  keeper_->Command(0, PowerRequest::kOn);
  keeper_->Command(0, PowerRequest::kOff);
  keeper_->Command(1, PowerRequest::kToggle);  // off, as the status said: on
  keeper_->Command(1, PowerRequest::kToggle);  // on, as the reply before it said: off
  keeper_->Command(3, PowerRequest::kQuery);
  ASSERT_TRUE(WaitForSent("#TST#R01#R00#R11#R10#TST"));
  ASSERT_TRUE(events_.WaitFor([](const auto& told) { return told.size() == 13; }));
  const std::vector<std::string> told = events_.Told();
  EXPECT_EQ(std::vector<std::string>(told.begin() + 5, told.begin() + 9),
            (std::vector<std::string>{"0=ON", "0=OFF", "1=ON", "1=OFF"}));
}

TEST_F(Keeper, ASilentBoardIsOfflineTriedAgainAndItsCommandsDropped) {
  PlugBoard({.reply_delay = 20s});  // past the test's end
  StartKeeper();
  // The first status and at least two tries after it, none answered in time.
  ASSERT_TRUE(board_->Board().WaitForReceived(12, kPatience));
  keeper_->Command(2, PowerRequest::kOn);
  std::this_thread::sleep_for(3 * kQuick.retry_interval);
  EXPECT_EQ(Sent().find("#R2"), std::string::npos) << Sent();
  EXPECT_EQ(events_.Count("Online"), 0u);
}

TEST_F(Keeper, UnpluggedIsOfflineAndAReplugGetsPowerOnAndAFreshStatus) {
  PlugBoard();
  StartKeeper({PowerOn::Kind::kEach, {true, false, true, false}});
  ASSERT_TRUE(events_.WaitForCount("Online", 1));
  EXPECT_EQ(board_->Board().Mask(), 0x0A);
  EXPECT_EQ(Sent(), "#R01#R10#R21#R30#TST");
  ASSERT_EQ(board_->Unplug(), "");
  ASSERT_TRUE(events_.WaitForCount("Offline", 1));
  keeper_->Command(0, PowerRequest::kOff);  // dropped: not kept for the replug
  board_->Replug();                         // a board that lost power: all off
  ASSERT_TRUE(events_.WaitForCount("Online", 2));
  EXPECT_EQ(board_->Board().Mask(), 0x0A);
  EXPECT_EQ(Sent(), "#R01#R10#R21#R30#TST");
}

TEST_F(Keeper, HeldByAnotherProgramItIsOfflineUntilFree) {
  PlugBoard();
  const serial::PortHandle other = serial::OpenExclusive(board_->Board().SlavePath());
  ASSERT_NE(other, serial::kNoPort);
  StartKeeper();
  std::this_thread::sleep_for(3 * kQuick.retry_interval);
  EXPECT_EQ(events_.Count("Online"), 0u);
  EXPECT_EQ(Sent(), "");
  serial::ClosePort(other);
  ASSERT_TRUE(events_.WaitForCount("Online", 1));
  EXPECT_EQ(Sent(), "#TST");
}

termios LineOf(const std::string& device) {
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  termios settings{};
  EXPECT_EQ(::tcgetattr(fd, &settings), 0);
  ::close(fd);
  return settings;
}

TEST_F(Keeper, AStopPutsTheLineBackAsItWasFound) {
  PlugBoard();
  const termios before = LineOf(board_->Board().SlavePath());
  StartKeeper();
  ASSERT_TRUE(events_.WaitForCount("Online", 1));
  EXPECT_FALSE(testing::SameSettings(LineOf(board_->Board().SlavePath()), before));
  keeper_->Stop();
  EXPECT_TRUE(testing::SameSettings(LineOf(board_->Board().SlavePath()), before));
  EXPECT_TRUE(serial::CanOpenExclusive(board_->Board().SlavePath()));
  const std::size_t told = events_.Told().size();
  keeper_->Command(0, PowerRequest::kOn);  // after the stop: nothing, no crash
  EXPECT_EQ(events_.Told().size(), told);
}

// relayctl's road through a held board: the panel's socket protocol.
TEST_F(Keeper, RelayctlCallsGoThroughTheKeeperAndTheirRepliesAreReported) {
  PlugBoard();
  StartKeeper();
  ASSERT_TRUE(events_.WaitForCount("Online", 1));
  const auto client = share::ConnectToPanel(Link());
  ASSERT_NE(client, nullptr);
  ASSERT_TRUE(client->Ask("#R31", 1000ms));
  std::string replied;
  bool sent = false;
  for (auto deadline = std::chrono::steady_clock::now() + kPatience;
       replied.size() < 4 && std::chrono::steady_clock::now() < deadline;) {
    const auto message = client->Next(100ms);
    if (!message) continue;
    if (std::holds_alternative<share::Sent>(*message)) sent = true;
    if (const auto* bytes = std::get_if<share::Bytes>(&*message)) replied += bytes->bytes;
    ASSERT_FALSE(std::holds_alternative<share::End>(*message));
  }
  EXPECT_TRUE(sent);
  EXPECT_EQ(replied, "@R31");
  EXPECT_TRUE(events_.WaitForCount("3=ON", 1));
}

// A panel of this user holds the board: the keeper goes through it, and its
// operator sees every command; once the panel lets go, the keeper takes the
// port itself.
TEST_F(Keeper, APanelOfThisUserIsGoneThroughUntilItLetsGo) {
  PlugBoard();
  auto panel = std::make_unique<testing::FakePanel>(Link());
  ASSERT_TRUE(panel->PortOpen());
  ASSERT_TRUE(panel->Serving());
  StartKeeper({PowerOn::Kind::kAllOn, {}});
  ASSERT_TRUE(events_.WaitForCount("Online", 1));
  keeper_->Command(1, PowerRequest::kOff);
  ASSERT_TRUE(events_.WaitForCount("1=OFF", 1));
  EXPECT_EQ(panel->Echoed(), "#TX1#TST#R10");  // in the operator's console
  EXPECT_EQ(board_->Board().Mask(), 0x0B);
  panel.reset();  // the operator closes the panel
  ASSERT_TRUE(events_.WaitForCount("Offline", 1));
  ASSERT_TRUE(events_.WaitForCount("Online", 2));
  EXPECT_FALSE(serial::CanOpenExclusive(board_->Board().SlavePath()));  // the keeper's now
  EXPECT_EQ(Sent(), "#TX1#TST#R10#TST");  // its own status; power_on was done
}

TEST_F(Keeper, ThroughAPanelAnUnplugIsOfflineAndTheReplugOnlineAgain) {
  PlugBoard();
  auto panel = std::make_unique<testing::FakePanel>(Link());
  ASSERT_TRUE(panel->Serving());
  StartKeeper();
  ASSERT_TRUE(events_.WaitForCount("Online", 1));
  ASSERT_EQ(board_->Unplug(), "");
  ASSERT_TRUE(events_.WaitForCount("Offline", 1));
  board_->Replug();
  ASSERT_TRUE(events_.WaitForCount("Online", 2));
  EXPECT_EQ(Sent(), "#TST");  // the new board's: asked through the panel
}

}  // namespace
}  // namespace relay::bridge
