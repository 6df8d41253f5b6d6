#pragma once

// The rules a shared board's server serves its callers by, whatever carries
// their lines (a local socket, a named pipe): a caller has kSilentCaller to
// send its whole request; at most kMostCallers are connected at once, and one
// more is told "busy"; a request waits at most kLongestQueueWait for those
// before it; one request at a time is handed to the window's thread, and what
// the board sends from then on goes back to its caller until its reply wait
// is over or it closes its end. The platform's server owns the connections
// and their I/O, and tells this what they did and what time it is: the
// queue keeps no clock of its own.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "share/share_messages.h"
#include "share/window_side.h"

namespace relay::share {

// Callers connected at once, waiting or served; one more is told "busy".
inline constexpr std::size_t kMostCallers = 16;
// How long a caller has to send its whole request.
inline constexpr std::chrono::milliseconds kSilentCaller{1000};
// How long a request may wait for those before it.
inline constexpr std::chrono::seconds kLongestQueueWait{60};
// How long the window's thread may take to issue a command.
inline constexpr std::chrono::seconds kIssueGrace{5};

// One caller's connection as the platform's server holds it; destroying it
// closes it.
class CallerLink {
 public:
  virtual ~CallerLink() = default;
  // The whole line now, or nothing: false when the caller has gone, or does
  // not read what little it is sent and must not hold up those after it.
  virtual bool Send(std::string_view line) = 0;
};

class CallerQueue {
 public:
  using Clock = std::chrono::steady_clock;

  explicit CallerQueue(std::shared_ptr<WindowSide> window);
  ~CallerQueue();
  CallerQueue(const CallerQueue&) = delete;
  CallerQueue& operator=(const CallerQueue&) = delete;

  // A caller that has just connected; one past kMostCallers is told "busy"
  // and let go at once.
  void Add(std::unique_ptr<CallerLink> link, Clock::time_point now);
  // What `link`'s caller sent. Once its request is whole, anything more is
  // its end: closing its connection is how it says it has heard enough.
  void Received(const CallerLink& link, std::string_view bytes, Clock::time_point now);
  // `link`'s caller closed its end, or its connection failed.
  void Ended(const CallerLink& link);
  // How many bytes `link`'s caller may still send of its request; 0 once
  // it is whole (then one byte tells its end).
  std::size_t RequestRoom(const CallerLink& link) const;

  // After anything happened: the window's news passed on, the deadlines
  // that have passed kept, the next request handed to the window.
  void Step(Clock::time_point now);
  // The nearest deadline; nothing while nobody calls.
  std::optional<Clock::time_point> NextDeadline() const;
  // The callers still connected, in the order they came.
  std::vector<CallerLink*> Links() const;
  // The port is closing: every caller hears so at once, and opens it itself.
  void CloseAll();

 private:
  struct Caller;

  Caller* Find(const CallerLink& link);
  const Caller* Find(const CallerLink& link) const;
  void ReadRequest(Caller& caller, std::string_view bytes, Clock::time_point now);
  void TakeNews(Clock::time_point now);
  void ExpireDeadlines(Clock::time_point now);
  void ServeNext(Clock::time_point now);
  bool Answer(Caller& caller, const PanelMessage& message);
  void Finish(Caller& caller, EndReason why);
  void Drop(Caller& caller);
  std::size_t Connected() const;

  const std::shared_ptr<WindowSide> window_;
  std::list<Caller> callers_;
  std::deque<Caller*> waiting_;
  Caller* served_ = nullptr;
  std::uint64_t last_id_ = 0;
};

}  // namespace relay::share
