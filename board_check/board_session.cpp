/*
 * Carries out turns with the board: Take opens a log record, sends the turn's writes, then listens
 * until the turn's condition holds or its patience is over. The tracker's state carries over from
 * turn to turn, and Reopen changes the link but keeps both tracker and log. The log is a deque, so
 * the record references handed out stay valid as it grows.
 */
#include "board_check/board_session.h"

#include <array>
#include <span>

#include "board_check/relay_mask.h"
#include "os/sleep.h"
#include "protocol/command_set.h"
#include "relayctl/command_line.h"

namespace relay::board_check {
namespace {

// Enough for every byte a read brings within the port's read time-out.
constexpr std::size_t kReadChunk = 2048;

}  // namespace

std::chrono::milliseconds RelayctlBound() { return relayctl::Request{}.timeout; }
std::chrono::milliseconds Patience() { return 2 * RelayctlBound(); }

BoardSession::BoardSession(Link link, Opener open, relayctl::StopRequested stop)
    : link_(std::move(link)), open_(std::move(open)), stop_(std::move(stop)) {}

const ExchangeRecord& BoardSession::Take(const Turn& turn) {
  ThrowIfStopped();
  if (!link_) throw LineLost(std::make_error_code(std::errc::not_connected));
  // Logged before anything is sent, so an interrupted turn stays in the log with what had come by
  // then.
  ExchangeRecord& record = log_.emplace_back();
  record.writes = turn.writes;
  record.timed = turn.timed;
  Write(record, turn);
  // Arrival times and the deadline count from the end of the last write, so pauses between writes
  // use up no patience.
  Listen(record, turn, Clock::now());
  return record;
}

const ExchangeRecord& BoardSession::Ask(std::string_view command) {
  return Take({.writes = {std::string(command)}, .done = AnswerTo(command), .timed = true});
}

void BoardSession::Write(ExchangeRecord& record, const Turn& turn) {
  for (std::size_t i = 0; i < turn.writes.size(); ++i) {
    if (i > 0 && turn.pause.count() > 0) os::SleepFor(turn.pause);
    // Send stands first in the expression, so later writes still go out after one has returned
    // false.
    record.taken = link_->Send(turn.writes[i]) && record.taken;
  }
}

void BoardSession::Listen(ExchangeRecord& record, const Turn& turn, Clock::time_point written) {
  std::array<std::uint8_t, kReadChunk> buffer{};
  const Clock::time_point deadline =
      written + (turn.patience.count() > 0 ? turn.patience : Patience());
  while (!record.answer && Clock::now() < deadline) {
    const std::size_t got = link_->Receive(buffer);
    // Frames completed by the same read share this time.
    const Clock::duration after = Clock::now() - written;
    for (std::size_t i = 0; i < got; ++i) {
      record.received += static_cast<char>(buffer[i]);
      // Fed byte by byte so that `received.size()` gives the offset just past the byte that
      // completed the frame.
      for (Frame& frame : tracker_.Feed(std::span(&buffer[i], 1))) {
        record.frames.push_back({std::move(frame), record.received.size(), after});
        // The rest of the read is still recorded after the answer; `answer` keeps the index of the
        // first frame that met the condition.
        if (!record.answer && turn.done && turn.done(record.frames))
          record.answer = record.frames.size() - 1;
      }
    }
    ThrowIfStopped();
  }
  link_->EndExchange();
}

void BoardSession::ThrowIfStopped() const {
  if (!ignore_stops_ && stop_()) throw Interrupted();
}

std::error_code BoardSession::Reopen(const std::string& baud) {
  // Closed before opening, so that the port is free for the opener; if that fails, `link_` stays
  // empty and Take throws.
  link_.reset();
  auto opened = open_(baud);
  if (auto* why = std::get_if<std::error_code>(&opened)) return *why;
  link_ = std::move(std::get<Link>(opened));
  return {};
}

FramesAwaited FrameCount(std::size_t count) {
  return [count](const std::vector<HeardFrame>& frames) { return frames.size() >= count; };
}

FramesAwaited FrameText(std::string text) {
  return [text = std::move(text)](const std::vector<HeardFrame>& frames) {
    for (const HeardFrame& heard : frames)
      if (heard.frame.text == text) return true;
    return false;
  };
}

FramesAwaited AnswerTo(std::string_view command) {
  // The command must not be empty: `substr(1)` throws on an empty view.
  if (command != commands::kStatus) return FrameText("@" + std::string(command.substr(1)));
  return [](const std::vector<HeardFrame>& frames) {
    for (const HeardFrame& heard : frames)
      if (MaskOf(heard.frame.relays)) return true;
    return false;
  };
}

}  // namespace relay::board_check
