#include "relayctl/panel_link.h"

#include <algorithm>
#include <variant>

#include "os/sleep.h"

namespace relay::relayctl {
namespace {

using Clock = std::chrono::steady_clock;
using relay::share::Bytes;
using relay::share::End;
using relay::share::EndReason;
using relay::share::PanelMessage;
using relay::share::Sent;

// As long as a port's read time-out: the commands' loops wait on it alike.
constexpr std::chrono::milliseconds kSlice{100};

[[noreturn]] void ThrowFor(EndReason why) {
  if (why == EndReason::kUnplugged) throw BoardUnplugged();
  if (why == EndReason::kBusy) throw PanelBusy();
  throw PanelLetGo();
}

}  // namespace

std::unique_ptr<PanelLink> PanelLink::Find(const std::string& device,
                                           std::chrono::milliseconds reply_wait,
                                           std::chrono::milliseconds turn_wait,
                                           StopRequested stop) {
  auto client = relay::share::ConnectToPanel(device);
  if (!client) return nullptr;
  std::unique_ptr<PanelLink> link(new PanelLink(device, std::move(client)));
  link->reply_wait_ = reply_wait;
  link->turn_wait_ = turn_wait;
  link->stop_ = std::move(stop);
  return link;
}

PanelLink::PanelLink(std::string device, std::unique_ptr<relay::share::PanelClient> first)
    : device_(std::move(device)), client_(std::move(first)) {}

bool PanelLink::Send(std::string_view bytes) {
  if (!fresh_ || !client_) client_ = relay::share::ConnectToPanel(device_);
  if (!client_) throw PanelLetGo();
  fresh_ = false;
  pending_.clear();
  // A panel that turned the caller away at once has said why already, and
  // that is read below, even if the request no longer went out.
  client_->Ask(bytes, reply_wait_);
  return WaitForTurn();
}

// Until the panel has written the command; a stop or the turn's limit gives up.
bool PanelLink::WaitForTurn() {
  const Clock::time_point deadline = Clock::now() + turn_wait_;
  while (Clock::now() < deadline && !stop_()) {
    const std::optional<PanelMessage> message = client_->Next(kSlice);
    if (!message) continue;
    if (std::holds_alternative<Sent>(*message)) return true;
    if (const auto* end = std::get_if<End>(message.operator->())) {
      if (end->why == EndReason::kRefused || end->why == EndReason::kTimeOut) break;
      ThrowFor(end->why);
    }
  }
  client_.reset();
  return false;
}

std::size_t PanelLink::Receive(std::span<std::uint8_t> into) {
  if (!pending_.empty()) return TakePending(into);
  if (!client_) {
    relay::os::SleepFor(kSlice);
    return 0;
  }
  const std::optional<PanelMessage> message = client_->Next(kSlice);
  if (!message) return 0;
  if (const auto* bytes = std::get_if<Bytes>(message.operator->())) {
    pending_ = bytes->bytes;
    return TakePending(into);
  }
  if (const auto* end = std::get_if<End>(message.operator->())) {
    if (end->why == EndReason::kClosed) ThrowFor(end->why);
    client_.reset();  // its time is up; the command's own time-out follows
  }
  return 0;
}

void PanelLink::EndExchange() {
  client_.reset();
  pending_.clear();
}

std::size_t PanelLink::TakePending(std::span<std::uint8_t> into) {
  const std::size_t count = std::min(into.size(), pending_.size());
  std::copy_n(pending_.begin(), count, into.begin());
  pending_.erase(0, count);
  return count;
}

}  // namespace relay::relayctl
