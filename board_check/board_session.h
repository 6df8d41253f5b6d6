#pragma once

// The board as the checks talk to it: turns of writes and the frames they
// bring back, read with the window's recogniser (one for the whole session,
// never cleared, as the window's), every turn kept for the checks that look
// at them all. The line is this program's alone for the session.

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include "board_check/exchange_record.h"
#include "protocol/reply_tracker.h"
#include "relayctl/board_link.h"
#include "relayctl/exchange.h"

namespace relay::board_check {

// How long relayctl waits for a reply: a later one is lost to it.
std::chrono::milliseconds RelayctlBound();
// How long a turn listens for what it waits for: past relayctl's bound, so
// that a reply relayctl would miss is still seen, and timed.
std::chrono::milliseconds Patience();

// A stop was asked for (an interrupt): the turn was not finished.
class Interrupted : public std::runtime_error {
 public:
  Interrupted() : std::runtime_error("interrupted") {}
};

// The port was closed and could not be opened again.
class LineLost : public std::runtime_error {
 public:
  explicit LineLost(std::error_code why) : std::runtime_error(why.message()), why_(why) {}
  std::error_code Why() const { return why_; }

 private:
  std::error_code why_;
};

// Whether the frames heard so far in a turn are what it waits for.
using FramesAwaited = std::function<bool(const std::vector<HeardFrame>&)>;

struct Turn {
  std::vector<std::string> writes;
  std::chrono::milliseconds pause{0};  // between one write and the next
  FramesAwaited done;                  // none: listens the whole patience
  bool timed = false;
  std::chrono::milliseconds patience{0};  // zero: Patience()
};

class BoardSession {
 public:
  using Link = std::unique_ptr<relayctl::BoardLink>;
  // Opens the port again at a speed such as "9600".
  using Opener = std::function<std::variant<Link, std::error_code>(const std::string& baud)>;

  BoardSession(Link link, Opener open, relayctl::StopRequested stop);

  // Writes, then reads until the turn has what it waits for or the patience
  // is over. Throws Interrupted when a stop is asked for meanwhile, and
  // LineLost when the port is no longer open.
  const ExchangeRecord& Take(const Turn& turn);
  // One command in one write, waiting for its answer (AnswerTo); timed.
  const ExchangeRecord& Ask(std::string_view command);

  // Closes the port and opens it again at `baud`; with the error, the session
  // has no port and every later turn throws LineLost.
  std::error_code Reopen(const std::string& baud);
  // From now on a stop interrupts nothing: what puts the relays back runs
  // to its end.
  void IgnoreStops() { ignore_stops_ = true; }
  bool StopAsked() const { return stop_(); }

  const std::deque<ExchangeRecord>& Log() const { return log_; }

 private:
  void ThrowIfStopped() const;
  void Write(ExchangeRecord& record, const Turn& turn);
  void Listen(ExchangeRecord& record, const Turn& turn, Clock::time_point written);

  Link link_;
  Opener open_;
  relayctl::StopRequested stop_;
  bool ignore_stops_ = false;
  ReplyTracker tracker_;
  std::deque<ExchangeRecord> log_;
};

// Done once `count` frames have come.
FramesAwaited FrameCount(std::size_t count);
// Done once a frame of this text has come.
FramesAwaited FrameText(std::string text);
// Done once the command's answer has come: for "#TST" a frame that names
// every relay, for a switching command its own frame ("#R21": "@R21").
// Frames that answer something else, such as a late reply to an earlier
// command, are passed over.
FramesAwaited AnswerTo(std::string_view command);

}  // namespace relay::board_check
