/*
 * Moves each caller one way through its stages: reading its request, waiting its turn, served,
 * gone. Received collects the request; Step does the rest, passing on what the window reports,
 * ending callers whose time is up and handing over the next request. waiting_ and served_ point
 * into callers_, which is a list because its elements never move. Finish and Drop clear those
 * pointers but only mark the caller gone, so loops and references stay valid; Step or CloseAll
 * erases the element later.
 */
#include "share/caller_queue.h"

#include <algorithm>
#include <utility>

namespace relay::share {

struct CallerQueue::Caller {
  enum class Stage { kReading, kWaiting, kServed, kGone };
  std::unique_ptr<CallerLink> link;  // none once gone
  Stage stage = Stage::kReading;
  std::string line;
  RunRequest request;
  // Meaning follows the stage: the end of the time to send the request, to wait in the queue, or
  // to be served.
  Clock::time_point deadline;
  std::uint64_t id = 0;
  // Set once the caller has heard that its command went out, so a repeated report does not restart
  // its reply wait.
  bool sent = false;
};

CallerQueue::CallerQueue(std::shared_ptr<WindowSide> window) : window_(std::move(window)) {}

// Defaulted here because Caller is complete only in this file. Callers still connected are cut off
// without a word; CloseAll is what tells them.
CallerQueue::~CallerQueue() = default;

void CallerQueue::Add(std::unique_ptr<CallerLink> link, Clock::time_point now) {
  // Counted before the newcomer is added: with 16 connected, the 17th is told "busy".
  const bool busy = Connected() >= kMostCallers;
  Caller& caller = callers_.emplace_back();
  caller.link = std::move(link);
  caller.deadline = now + kSilentCaller;
  if (busy) Finish(caller, EndReason::kBusy);
}

void CallerQueue::Received(const CallerLink& link, std::string_view bytes, Clock::time_point now) {
  Caller* caller = Find(link);
  if (caller == nullptr) return;
  if (caller->stage == Caller::Stage::kReading) return ReadRequest(*caller, bytes, now);
  Drop(*caller);
}

void CallerQueue::Ended(const CallerLink& link) {
  if (Caller* caller = Find(link)) Drop(*caller);
}

std::size_t CallerQueue::RequestRoom(const CallerLink& link) const {
  const Caller* caller = Find(link);
  if (caller == nullptr || caller->stage != Caller::Stage::kReading) return 0;
  // Cannot wrap around: a line longer than kLongestRequest has already ended the reading stage.
  // The extra byte leaves room for the newline.
  return kLongestRequest + 1 - caller->line.size();
}

void CallerQueue::Step(Clock::time_point now) {
  // News comes first, so a command just issued gets its reply wait before deadlines are checked.
  // Serving comes last, so an expired request is not handed over and a turn freed above is used in
  // the same step.
  TakeNews(now);
  ExpireDeadlines(now);
  callers_.remove_if([](const Caller& c) { return c.stage == Caller::Stage::kGone; });
  ServeNext(now);
}

std::optional<CallerQueue::Clock::time_point> CallerQueue::NextDeadline() const {
  std::optional<Clock::time_point> nearest;
  for (const Caller& caller : callers_)
    if (caller.stage != Caller::Stage::kGone && (!nearest || caller.deadline < *nearest))
      nearest = caller.deadline;
  return nearest;
}

std::vector<CallerLink*> CallerQueue::Links() const {
  std::vector<CallerLink*> links;
  for (const Caller& caller : callers_)
    if (caller.link) links.push_back(caller.link.get());
  return links;
}

void CallerQueue::CloseAll() {
  for (Caller& caller : callers_)
    if (caller.stage != Caller::Stage::kGone) Finish(caller, EndReason::kClosed);
  // Finish has taken each caller out of waiting_ and served_, so no pointer is left to what is
  // erased here.
  callers_.clear();
}

CallerQueue::Caller* CallerQueue::Find(const CallerLink& link) {
  for (Caller& caller : callers_)
    if (caller.link.get() == &link) return &caller;
  return nullptr;
}

const CallerQueue::Caller* CallerQueue::Find(const CallerLink& link) const {
  for (const Caller& caller : callers_)
    if (caller.link.get() == &link) return &caller;
  return nullptr;
}

// A line that has no end within kLongestRequest is refused unread past it;
// so is a whole one with anything after it.
void CallerQueue::ReadRequest(Caller& caller, std::string_view bytes, Clock::time_point now) {
  const std::size_t room = kLongestRequest + 1 - caller.line.size();
  // Remembered because the cut below hides the excess: with room for 41 bytes, 50 bytes whose 41st
  // is the newline would look like a whole request.
  const bool overflow = bytes.size() > room;
  caller.line.append(bytes.substr(0, room));
  const std::size_t end = caller.line.find('\n');
  if (end == std::string::npos) {
    if (caller.line.size() > kLongestRequest) Finish(caller, EndReason::kRefused);
    return;
  }
  const std::optional<RunRequest> request =
      ParseRequest(std::string_view(caller.line).substr(0, end));
  if (!request || end + 1 != caller.line.size() || overflow)
    return Finish(caller, EndReason::kRefused);
  caller.request = *request;
  caller.stage = Caller::Stage::kWaiting;
  caller.deadline = now + kLongestQueueWait;
  waiting_.push_back(&caller);
}

void CallerQueue::TakeNews(Clock::time_point now) {
  WindowSide::News news = window_->Take();
  // News of an earlier request must not reach the caller served now.
  if (served_ == nullptr || news.id != served_->id) return;
  Caller& caller = *served_;
  if (news.issued && !caller.sent) {
    if (*news.issued == IssueResult::kUnplugged) return Finish(caller, EndReason::kUnplugged);
    if (*news.issued == IssueResult::kClosed) return Finish(caller, EndReason::kClosed);
    caller.sent = true;
    // Replaces the deadline that included kIssueGrace: with a reply wait of 2 s, a request handed
    // over at 0 s has until 7 s; if its issue is seen at 1 s, it has until 3 s. Bytes arriving
    // later do not extend this.
    caller.deadline = now + caller.request.reply_wait;
    if (!Answer(caller, Sent{})) return Drop(caller);
  }
  if (!news.bytes.empty() && !Answer(caller, Bytes{std::move(news.bytes)})) Drop(caller);
}

void CallerQueue::ExpireDeadlines(Clock::time_point now) {
  for (Caller& caller : callers_) {
    if (caller.stage == Caller::Stage::kGone || caller.deadline > now) continue;
    // Whichever branch runs leaves the stage at kGone, so the ones after it do not match.
    if (caller.stage == Caller::Stage::kReading) Drop(caller);
    if (caller.stage == Caller::Stage::kWaiting) Finish(caller, EndReason::kBusy);
    if (caller.stage == Caller::Stage::kServed) Finish(caller, EndReason::kTimeOut);
  }
}

void CallerQueue::ServeNext(Clock::time_point now) {
  if (served_ != nullptr || waiting_.empty()) return;
  served_ = waiting_.front();
  waiting_.pop_front();
  served_->stage = Caller::Stage::kServed;
  served_->id = ++last_id_;
  served_->deadline = now + served_->request.reply_wait + kIssueGrace;
  window_->Ask(served_->id, served_->request.command);
}

bool CallerQueue::Answer(Caller& caller, const PanelMessage& message) {
  return caller.link && caller.link->Send(MessageLine(message));
}

void CallerQueue::Finish(Caller& caller, EndReason why) {
  Answer(caller, End{why});
  Drop(caller);
}

void CallerQueue::Drop(Caller& caller) {
  if (&caller == served_) {
    window_->EndRequest();
    served_ = nullptr;
  }
  // Finds nothing unless the caller was still waiting its turn.
  std::erase(waiting_, &caller);
  caller.link.reset();
  caller.stage = Caller::Stage::kGone;
}

std::size_t CallerQueue::Connected() const {
  return static_cast<std::size_t>(std::count_if(callers_.begin(), callers_.end(),
                                                [](const Caller& c) { return c.link != nullptr; }));
}

}  // namespace relay::share
