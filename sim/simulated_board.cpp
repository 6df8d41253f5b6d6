#include "sim/simulated_board.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <utility>

#include "os/posix/retry_on_interrupt.h"

namespace relay::sim {
namespace {

using Clock = std::chrono::steady_clock;

// Bounds one round of writing, so a long flood to a fast reader still lets
// the thread look at commands and its stop flag in between.
constexpr std::size_t kMaxWritePerRound = 64 * 1024;
// How much of a flood is made ahead of writing it.
constexpr std::size_t kFloodChunk = 64 * 1024;

[[noreturn]] void ThrowErrno(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

std::array<UniqueFd, 2> MakeWakePipe() {
  std::array<int, 2> fds{};
  if (pipe2(fds.data(), O_NONBLOCK | O_CLOEXEC) != 0) ThrowErrno("pipe2");
  return {UniqueFd(fds[0]), UniqueFd(fds[1])};
}

std::chrono::milliseconds ReplyDelay(const BoardOptions& options) {
  if (!options.faults.Has(FirmwareFault::kLateReplies)) return options.reply_delay;
  return std::max(options.reply_delay, std::chrono::milliseconds(kLateReplyMs));
}

}  // namespace

SimulatedBoard::SimulatedBoard(BoardOptions options)
    : options_(options),
      reply_delay_(ReplyDelay(options)),
      logic_(options.initial_mask, options.all_off_status, options.faults) {
  if (options.faults.Has(FirmwareFault::kResetOnOpen)) open_watch_.emplace(pty_.SlavePath());
  auto [read_end, write_end] = MakeWakePipe();
  wake_read_ = std::move(read_end);
  wake_write_ = std::move(write_end);
  thread_ = std::thread(&SimulatedBoard::Run, this);
}

SimulatedBoard::~SimulatedBoard() { Stop(); }

void SimulatedBoard::Stop() {
  stop_requested_ = true;
  Wake();
  if (thread_.joinable()) thread_.join();
}

RelayMask SimulatedBoard::QueueFlood(std::size_t size, std::uint64_t seed) {
  RelayMask final_mask = 0;
  {
    std::lock_guard lock(mutex_);
    final_mask = QueueFloodLocked(size, seed);
  }
  Wake();
  return final_mask;
}

Flood SimulatedBoard::StartFlood(std::size_t size, std::uint64_t seed) {
  RelayMask start = 0;
  {
    std::lock_guard lock(mutex_);
    start = logic_.Mask();
    QueueFloodLocked(size, seed);
  }
  Wake();
  return MakeFlood(size, start, seed);
}

RelayMask SimulatedBoard::QueueFloodLocked(std::size_t size, std::uint64_t seed) {
  FloodGenerator flood(size, logic_.Mask(), seed);
  logic_.SetMask(flood.FinalMask());
  queued_.push_back({{}, std::move(flood)});
  return logic_.Mask();
}

void SimulatedBoard::QueueBytes(std::string bytes) {
  if (bytes.empty()) return;
  // Behind a flood, bytes start a stretch of their own; otherwise they join
  // the last one.
  if (queued_.empty() || queued_.back().flood) {
    queued_.push_back({std::move(bytes), std::nullopt});
  } else {
    queued_.back().bytes += bytes;
  }
}

std::string SimulatedBoard::Received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

bool SimulatedBoard::WaitForReceived(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return received_changed_.wait_for(lock, timeout, [&] { return received_.size() >= count; });
}

RelayMask SimulatedBoard::Mask() const {
  std::lock_guard lock(mutex_);
  return logic_.Mask();
}

std::string SimulatedBoard::Failure() const {
  std::lock_guard lock(mutex_);
  return failure_;
}

void SimulatedBoard::Run() {
  try {
    Serve();
  } catch (const std::exception& error) {
    Fail(error.what());
  }
}

void SimulatedBoard::Fail(const std::string& why) {
  std::lock_guard lock(mutex_);
  failure_ = why;
}

void SimulatedBoard::Serve() {
  next_status_ = Clock::now() + options_.status_every;
  while (!stop_requested_) {
    const Clock::time_point now = Clock::now();
    QueueDueOutput(now);
    // poll() passes over a negative descriptor: no watch, no third entry.
    const int opens = open_watch_ ? open_watch_->Fd() : -1;
    std::array<pollfd, 3> fds{
        {{pty_.MasterFd(), POLLIN, 0}, {wake_read_.Get(), POLLIN, 0}, {opens, POLLIN, 0}}};
    if (!outbox_.empty()) fds[0].events |= POLLOUT;
    const int timeout = PollTimeoutMs(now);
    if (relay::os::RetryOnInterrupt([&] { return poll(fds.data(), fds.size(), timeout); }) < 0)
      ThrowErrno("poll");
    if (fds[1].revents != 0) DrainWakeUps();
    // Before the commands: a program writes only once its open is done.
    if (fds[2].revents != 0) ResetIfOpened();
    if ((fds[0].revents & POLLNVAL) != 0) throw std::runtime_error("pseudo-terminal closed");
    // Our own slave descriptor rules out hang-ups; should one come anyway,
    // end the thread rather than spin on it.
    const bool trouble = (fds[0].revents & (POLLHUP | POLLERR)) != 0;
    if ((fds[0].revents & POLLIN) != 0 || trouble) {
      if (!ReadCommands() && trouble) throw std::runtime_error("pseudo-terminal hung up");
    }
    if ((fds[0].revents & POLLOUT) != 0) WriteQueued();
  }
}

bool SimulatedBoard::ReadCommands() {
  std::array<char, 4096> buffer{};
  const ssize_t got = relay::os::RetryOnInterrupt(
      [&] { return read(pty_.MasterFd(), buffer.data(), buffer.size()); });
  if (got < 0 && errno == EAGAIN) return false;
  if (got < 0) ThrowErrno("read from pseudo-terminal");
  if (got == 0) throw std::runtime_error("pseudo-terminal hung up");
  {
    std::lock_guard lock(mutex_);
    const std::string_view bytes(buffer.data(), static_cast<std::size_t>(got));
    received_ += bytes;
    std::string replies = logic_.Feed(bytes);
    if (reply_delay_.count() == 0) {
      QueueBytes(std::move(replies));
    } else if (!replies.empty()) {
      delayed_.push_back({Clock::now() + reply_delay_, std::move(replies)});
    }
  }
  received_changed_.notify_all();
  return true;
}

// As a board restarted by its reset line: every relay off, and nothing of a
// command it had half received.
void SimulatedBoard::ResetIfOpened() {
  if (!open_watch_->TakeOpens()) return;
  std::lock_guard lock(mutex_);
  logic_.Reset();
}

void SimulatedBoard::WriteQueued() {
  std::size_t written = 0;
  while (RefillOutbox() && written < kMaxWritePerRound) {
    const std::string& chunk = outbox_.front().bytes;
    const char* data = chunk.data() + outbox_front_sent_;
    const std::size_t left = chunk.size() - outbox_front_sent_;
    const ssize_t put =
        relay::os::RetryOnInterrupt([&] { return write(pty_.MasterFd(), data, left); });
    if (put < 0 && errno == EAGAIN) return;  // full: poll() says when there is room
    if (put < 0) ThrowErrno("write to pseudo-terminal");
    written += static_cast<std::size_t>(put);
    outbox_front_sent_ += static_cast<std::size_t>(put);
  }
}

// Makes the front of the outbox hold unsent bytes, making the next chunk of
// a flood or dropping what is all sent; false when nothing is left to send.
bool SimulatedBoard::RefillOutbox() {
  while (!outbox_.empty()) {
    Output& front = outbox_.front();
    if (outbox_front_sent_ < front.bytes.size()) return true;
    outbox_front_sent_ = 0;
    if (front.flood && !front.flood->Done()) {
      front.bytes.clear();
      front.bytes.reserve(kFloodChunk);  // once: clear() keeps the room
      front.flood->AppendTo(front.bytes, kFloodChunk);
    } else {
      outbox_.pop_front();
    }
  }
  return false;
}

// Moves everything that is due into the outbox, in the order it became due.
void SimulatedBoard::QueueDueOutput(Clock::time_point now) {
  std::lock_guard lock(mutex_);
  while (!delayed_.empty() && delayed_.front().due <= now) {
    QueueBytes(std::move(delayed_.front().bytes));
    delayed_.pop_front();
  }
  if (options_.status_every.count() > 0 && now >= next_status_) {
    // Only on an idle line: with nobody reading, unasked statuses would
    // otherwise pile up here without end.
    if (outbox_.empty() && queued_.empty()) QueueBytes(logic_.StatusReply());
    next_status_ += options_.status_every;
    // After a stall, start afresh rather than sending the missed ones in a burst.
    if (next_status_ <= now) next_status_ = now + options_.status_every;
  }
  std::move(queued_.begin(), queued_.end(), std::back_inserter(outbox_));
  queued_.clear();
}

int SimulatedBoard::PollTimeoutMs(Clock::time_point now) const {
  std::optional<Clock::time_point> wake;
  {
    std::lock_guard lock(mutex_);
    if (!delayed_.empty()) wake = delayed_.front().due;
  }
  if (options_.status_every.count() > 0) wake = std::min(wake.value_or(next_status_), next_status_);
  if (!wake) return -1;
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*wake - now);
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(wait.count(), 0));
}

void SimulatedBoard::Wake() {
  const char byte = 1;
  // A full pipe already holds a wake-up, so EAGAIN is as good as success.
  relay::os::RetryOnInterrupt([&] { return write(wake_write_.Get(), &byte, 1); });
}

void SimulatedBoard::DrainWakeUps() {
  std::array<char, 64> buffer{};
  while (relay::os::RetryOnInterrupt(
             [&] { return read(wake_read_.Get(), buffer.data(), buffer.size()); }) > 0) {
  }
}

}  // namespace relay::sim
