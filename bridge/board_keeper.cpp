#include "bridge/board_keeper.h"

#include <exception>
#include <filesystem>
#include <system_error>
#include <variant>

#include "bridge/log_line.h"
#include "bridge/relay_goals.h"
#include "serial/port_diagnosis.h"
#include "share/panel_client.h"

namespace relay::bridge {
namespace {

using Clock = std::chrono::steady_clock;

// How long a command through a panel may wait for its turn there.
constexpr std::chrono::seconds kLongestTurn{5};
// How often that wait looks whether the keeper's command is still wanted.
constexpr std::chrono::milliseconds kPanelSlice{100};

std::string Milliseconds(std::chrono::milliseconds duration) {
  return std::to_string(duration.count()) + " ms";
}

std::string StateWord(RelayState state) { return state == RelayState::kOn ? "ON" : "OFF"; }

std::string OperatorWhat(int relay, PowerRequest request) {
  return "POWER" + std::to_string(relay + 1) + " " + std::string(RequestWord(request));
}

}  // namespace

BoardKeeper::BoardKeeper(BoardSettings board, BoardEvents& events, KeeperTiming timing)
    : board_(std::move(board)),
      events_(events),
      timing_(timing),
      selection_{board_.port, board_.baud},
      connection_(selection_, thread_, [this](std::uint8_t byte) { Received(byte); }),
      share_({[this](std::function<void()> step) { thread_.Post(std::move(step)); },
              [this](std::string_view command) { return IssueShared(command); }}),
      thread_([this](std::exception_ptr failure) {
        try {
          std::rethrow_exception(failure);
        } catch (const std::exception& error) {
          Log(std::string("internal error: ") + error.what());
        }
      }) {
  connection_.SetLostHandler([this] { DeviceLost(); });
  connection_.SetReopenedHandler([this] { DeviceBack(); });
}

BoardKeeper::~BoardKeeper() { Stop(); }

void BoardKeeper::Start() {
  thread_.Post([this] { TryToGet(); });
}

void BoardKeeper::Command(int relay, PowerRequest request) {
  thread_.Post([this, relay, request] { RunCommand(relay, request); });
}

void BoardKeeper::Stop() {
  thread_.RunAndWait([this] {
    if (stopped_) return;
    stopped_ = true;
    pending_.reset();
    waiting_.clear();
    share_.Close();
    connection_.ReleaseOnExit();
  });
  thread_.Stop();
}

// The port for this program only; one that another program holds is tried
// again later.
void BoardKeeper::TryToGet() {
  if (stopped_ || connection_.PortOpen() || through_panel_) return;
  if (connection_.Connect()) return Got();
  const std::error_code why = connection_.LastOpenError();
  if (why == std::errc::device_or_resource_busy && GoThroughPanel()) return;
  if (why != last_open_error_)
    Log(serial::DiagnoseOpenFailure(board_.port, why) + "; trying again every " +
        Milliseconds(timing_.retry_interval));
  last_open_error_ = why;
  GoOffline("the port does not open");
}

bool BoardKeeper::GoThroughPanel() {
  if (!share::ConnectToPanel(board_.port)) return false;
  through_panel_ = true;
  device_seen_ = true;
  last_open_error_.clear();
  Log("held by a panel of this user: going through it");
  BringUp();
  ScheduleRetry();
  return true;
}

void BoardKeeper::Got() {
  last_open_error_.clear();
  Log("holding " + connection_.OpenedDevice() + " at " + board_.baud + " baud");
  share_.Open(connection_.OpenedDevice());
  BringUp();
}

// power_on when due, then the status request; its reply brings the board online.
void BoardKeeper::BringUp() {
  if (power_on_due_) {
    power_on_failed_ = false;
    for (const Goal& goal : PowerOnGoals(board_.power_on))
      waiting_.push_back({Purpose::kPowerOn, goal});
  }
  waiting_.push_back({Purpose::kBringUp, StatusGoal()});
  RunNext();
}

void BoardKeeper::RunCommand(int relay, PowerRequest request) {
  const std::string what = OperatorWhat(relay, request);
  if (stopped_) return;
  if (!online_) return Log(what + " dropped: the board is offline");
  if (waiting_.size() >= timing_.most_waiting)
    return Log(what + " dropped: " + std::to_string(waiting_.size()) + " commands wait already");
  waiting_.push_back({Purpose::kOperator, {}, relay, request});
  RunNext();
}

void BoardKeeper::RunNext() {
  while (!pending_ && !waiting_.empty() && !stopped_) {
    const Job job = waiting_.front();
    waiting_.pop_front();
    std::string what;
    if (const std::optional<Goal> goal = GoalOf(job, what)) return Send(*goal, job.purpose, what);
    Log(what + " dropped: the board has not reported that relay yet");
  }
}

std::optional<Goal> BoardKeeper::GoalOf(const Job& job, std::string& what) {
  if (job.purpose != Purpose::kOperator) {
    what = std::string(job.goal.command);
    return job.goal;
  }
  what = OperatorWhat(job.relay, job.request);
  return RelayGoal(job.relay, job.request, known_);
}

// The reply's bound runs from the write; a reply that comes later counts
// for the state, not for the command.
void BoardKeeper::Send(const Goal& goal, Purpose purpose, std::string what) {
  const std::uint64_t id = ++last_id_;
  pending_ = Pending{id, purpose, std::move(what), goal, {}, false, false};
  if (through_panel_) return thread_.Post([this, id] { ExchangeThroughPanel(id); });
  connection_.Send(goal.command);
  pending_->written = true;
  thread_.PostAt(Clock::now() + timing_.reply_bound, [this, id] { Expire(id); });
}

// A display step: the byte the reader got, in order.
void BoardKeeper::Received(std::uint8_t byte) {
  share_.Received(byte);
  for (const Frame& frame : tracker_.Feed(std::span(&byte, 1))) Heard(frame);
}

// Every state the board reports is told, whoever asked for it.
void BoardKeeper::Heard(const Frame& frame) {
  for (int relay = 0; relay < kRelayCount; ++relay) {
    const auto& state = frame.relays[static_cast<std::size_t>(relay)];
    if (!state) continue;
    known_[static_cast<std::size_t>(relay)] = state;
    events_.RelayReported(relay, *state);
  }
  if (!pending_ || !pending_->written) return;
  pending_->any_reply = true;
  Merge(pending_->heard, frame.relays);
  if (Fulfils(pending_->heard, pending_->goal)) Finish(true);
}

void BoardKeeper::Expire(std::uint64_t id) {
  if (pending_ && pending_->id == id) Finish(false);
}

void BoardKeeper::Finish(bool confirmed) {
  const Pending done = std::move(*pending_);
  pending_.reset();
  if (!confirmed) Unconfirmed(done);
  if (confirmed && done.purpose == Purpose::kOperator) Log(done.what + " done");
  if (confirmed && done.purpose == Purpose::kBringUp) {
    if (power_on_due_ && !power_on_failed_) power_on_due_ = false;
    GoOnline();
  }
  RunNext();
}

// A board that said nothing at all is silent, and offline until it answers
// again; one that said otherwise did not do it.
void BoardKeeper::Unconfirmed(const Pending& pending) {
  if (pending.purpose == Purpose::kPowerOn) power_on_failed_ = true;
  if (!pending.any_reply) {
    Log(pending.what + " not confirmed: no reply within " + Milliseconds(timing_.reply_bound));
    DropWaiting("the board is silent");
    return GoOffline("silent");
  }
  std::string said;
  for (int relay = 0; relay < kRelayCount; ++relay)
    if (const auto& state = pending.heard[static_cast<std::size_t>(relay)])
      said += " POWER" + std::to_string(relay + 1) + "=" + StateWord(*state);
  Log(pending.what + " not confirmed: the board's reply says" + said);
}

void BoardKeeper::GoOnline() {
  if (online_ || stopped_) return;
  online_ = true;
  Log("Online");
  events_.Availability(true);
}

void BoardKeeper::GoOffline(const std::string& why) {
  if (online_) {
    online_ = false;
    Log("Offline: " + why);
    events_.Availability(false);
  }
  ScheduleRetry();
}

void BoardKeeper::DropWaiting(const std::string& why) {
  std::size_t operators = 0;
  for (const Job& job : waiting_) operators += job.purpose == Purpose::kOperator ? 1 : 0;
  waiting_.clear();
  if (operators > 0) Log(std::to_string(operators) + " waiting commands dropped: " + why);
}

void BoardKeeper::ScheduleRetry() {
  if (retry_scheduled_ || stopped_) return;
  retry_scheduled_ = true;
  thread_.PostAt(Clock::now() + timing_.retry_interval, [this] {
    retry_scheduled_ = false;
    Retry();
  });
}

// A port not held is opened again; a lost device is the connection's to
// wait for; a silent board is asked for its state.
void BoardKeeper::Retry() {
  if (through_panel_) return WatchPanel();
  if (stopped_ || online_) return;
  if (!connection_.PortOpen()) return TryToGet();
  if (!connection_.Lost() && !pending_ && waiting_.empty()) BringUp();
  ScheduleRetry();
}

// The board went with its device (unplugged, reset): what was under way
// with it is over, and power_on is due again once it is back.
void BoardKeeper::DeviceLost() {
  Log("unplugged; waiting for " + board_.port + " to come back");
  BoardGone("unplugged");
}

void BoardKeeper::BoardGone(const std::string& why) {
  pending_.reset();
  DropWaiting("the board is unplugged");
  power_on_due_ = true;
  GoOffline(why);
}

void BoardKeeper::DeviceBack() {
  Log("back as " + connection_.OpenedDevice());
  share_.Open(connection_.OpenedDevice());
  BringUp();
}

// relayctl's command through the keeper, as through an open panel's click.
share::IssueResult BoardKeeper::IssueShared(std::string_view command) {
  if (!connection_.PortOpen() || stopped_) return share::IssueResult::kClosed;
  if (connection_.Lost()) return share::IssueResult::kUnplugged;
  connection_.Send(command);
  return share::IssueResult::kSent;
}

// One command through the panel, as relayctl sends one: a request of its
// own, which the panel issues as a click once its turn comes, and the bytes
// the board sends from then on. The keeper's thread waits meanwhile, as
// nothing else needs it while the panel holds the port.
void BoardKeeper::ExchangeThroughPanel(std::uint64_t id) {
  if (!pending_ || pending_->id != id || stopped_) return;
  const auto client = share::ConnectToPanel(board_.port);
  if (!client || !client->Ask(pending_->goal.command, timing_.reply_bound))
    return LeavePanel("the panel let the board go");
  auto deadline = Clock::now() + kLongestTurn;
  const auto still_mine = [&] { return pending_ && pending_->id == id && through_panel_; };
  while (still_mine() && Clock::now() < deadline) {
    const std::optional<share::PanelMessage> message = client->Next(kPanelSlice);
    if (!message) continue;
    const bool was_written = pending_->written;
    TakePanelMessage(*message);
    if (still_mine() && pending_->written && !was_written)
      deadline = Clock::now() + timing_.reply_bound;
  }
  if (pending_ && pending_->id == id) Finish(false);
}

// A reply's frames may end the command and start the next (which waits for
// its own write): the rest of them count only for the states.
void BoardKeeper::TakePanelMessage(const share::PanelMessage& message) {
  if (std::holds_alternative<share::Sent>(message)) pending_->written = true;
  if (const auto* bytes = std::get_if<share::Bytes>(&message)) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes->bytes.data());
    for (const Frame& frame : tracker_.Feed(std::span(data, bytes->bytes.size()))) Heard(frame);
  }
  const auto* end = std::get_if<share::End>(&message);
  if (end == nullptr || !pending_) return;
  if (end->why == share::EndReason::kClosed) return LeavePanel("the panel let the board go");
  if (end->why == share::EndReason::kUnplugged)
    return BoardGone("unplugged (the panel waits for it)");
  Finish(false);  // its time was up, or the panel had too many callers
}

// Every retry interval while a panel holds the port: is it still there, and
// the board's device? Neither look touches the board.
void BoardKeeper::WatchPanel() {
  if (stopped_) return;
  if (!share::ConnectToPanel(board_.port)) return LeavePanel("the panel let the board go");
  std::error_code error;
  const bool device_there = std::filesystem::exists(board_.port, error);
  if (!device_there && device_seen_) BoardGone("unplugged (the panel waits for it)");
  device_seen_ = device_there;
  if (device_there && !online_ && !pending_ && waiting_.empty()) BringUp();
  ScheduleRetry();
}

// The port is free, or about to be: the keeper opens it itself.
void BoardKeeper::LeavePanel(const std::string& why) {
  if (!through_panel_) return;
  through_panel_ = false;
  pending_.reset();
  DropWaiting(why);
  Log(why + "; opening the port");
  GoOffline(why);
  TryToGet();
}

void BoardKeeper::Log(const std::string& line) const {
  LogLine("board " + board_.name + ": " + line);
}

}  // namespace relay::bridge
