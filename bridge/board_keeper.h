#pragma once

// One board as the bridge holds it, on a thread of its own that plays the
// panel's window thread.
//
// The keeper opens the board's port as the panel does (for this program
// only, the panel's line set-up), asks for its state, and follows it through
// unplugging and replugging. While it holds the port, relayctl's calls reach
// the board through the keeper as through an open panel. Commands go to the
// board one at a time, each waiting for the board's reply within a bound.
//
// When a panel of this user holds the port already, the keeper goes through
// that panel instead, as relayctl does, so that its operator sees every
// command; it looks every retry interval whether the panel is still there
// and the board's device too, and takes the port itself once the panel has
// let it go.
//
// The board is online from the first status reply on, and offline while it
// is unplugged, silent (no reply within the bound) or held by another
// program. While offline it is tried again every retry interval; while
// online nothing is polled. Commands that come while it is offline are
// dropped, not kept for later.
//
// Everything the keeper tells goes to its BoardEvents, on its own thread.

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <system_error>

#include "bridge/bridge_config.h"
#include "bridge/power_payload.h"
#include "protocol/relay_report.h"
#include "protocol/reply_goal.h"
#include "protocol/reply_tracker.h"
#include "serial/port_connection.h"
#include "serial/port_selection.h"
#include "serial/step_thread.h"
#include "share/board_share.h"
#include "share/share_messages.h"

namespace relay::bridge {

class BoardEvents {
 public:
  virtual ~BoardEvents() = default;
  // Every change between online and offline.
  virtual void Availability(bool online) = 0;
  // Every state the board reports, for each relay a reply names.
  virtual void RelayReported(int relay, RelayState state) = 0;
};

struct KeeperTiming {
  std::chrono::milliseconds reply_bound{1000};  // for each command's reply
  std::chrono::milliseconds retry_interval{2000};
  std::size_t most_waiting = 32;  // commands queued behind the one under way
};

class BoardKeeper {
 public:
  BoardKeeper(BoardSettings board, BoardEvents& events, KeeperTiming timing = {});
  // Stop, if not done yet.
  ~BoardKeeper();
  BoardKeeper(const BoardKeeper&) = delete;
  BoardKeeper& operator=(const BoardKeeper&) = delete;

  // Gets the board for the first time: power_on, then its state.
  void Start();
  // A command from a relay's topic; from any thread.
  void Command(int relay, PowerRequest request);
  // Lets the board go, its port's settings put back as they were found. No
  // event is told once this returns.
  void Stop();

 private:
  enum class Purpose { kOperator, kPowerOn, kBringUp };
  struct Job {
    Purpose purpose = Purpose::kOperator;
    Goal goal;      // for the keeper's own jobs
    int relay = 0;  // for an operator's
    PowerRequest request = PowerRequest::kQuery;
  };
  struct Pending {
    std::uint64_t id = 0;
    Purpose purpose = Purpose::kOperator;
    std::string what;  // for the log
    Goal goal;
    RelayReport heard;
    bool any_reply = false;
    bool written = false;  // replies count from the write on
  };

  void TryToGet();
  bool GoThroughPanel();
  void Got();
  void BringUp();
  void RunCommand(int relay, PowerRequest request);
  void RunNext();
  std::optional<Goal> GoalOf(const Job& job, std::string& what);
  void Send(const Goal& goal, Purpose purpose, std::string what);
  void Received(std::uint8_t byte);
  void Heard(const Frame& frame);
  void Expire(std::uint64_t id);
  void Finish(bool confirmed);
  void Unconfirmed(const Pending& pending);
  void GoOnline();
  void GoOffline(const std::string& why);
  void DropWaiting(const std::string& why);
  void ScheduleRetry();
  void Retry();
  void BoardGone(const std::string& why);
  void DeviceLost();
  void DeviceBack();
  void ExchangeThroughPanel(std::uint64_t id);
  void TakePanelMessage(const share::PanelMessage& message);
  void WatchPanel();
  void LeavePanel(const std::string& why);
  share::IssueResult IssueShared(std::string_view command);
  void Log(const std::string& line) const;

  const BoardSettings board_;
  BoardEvents& events_;
  const KeeperTiming timing_;

  // The keeper's thread's own, as a window's state is its thread's.
  serial::PortSelection selection_;
  ReplyTracker tracker_;
  RelayReport known_;
  bool online_ = false;
  bool stopped_ = false;
  bool power_on_due_ = true;  // at the first get, and after every replug
  bool power_on_failed_ = false;
  bool retry_scheduled_ = false;
  bool through_panel_ = false;       // a panel of this user holds the port
  bool device_seen_ = true;          // while through a panel: its device was there at the last look
  std::error_code last_open_error_;  // logged once, not at every retry
  std::deque<Job> waiting_;
  std::optional<Pending> pending_;
  std::uint64_t last_id_ = 0;

  serial::PortConnection connection_;
  share::BoardShare share_;
  serial::StepThread thread_;  // last: its steps use everything above
};

}  // namespace relay::bridge
