#include "protocol/reply_tracker.h"

namespace relay {

void ReplyTracker::NotingSlot::SetCaption(std::string_view caption) {
  caption_ = caption;
  touched_ = true;
}

ReplyTracker::ReplyTracker()
    : panel_({&slots_[0], &slots_[1], &slots_[2], &slots_[3]}), recognizer_(panel_, console_) {}

std::vector<Frame> ReplyTracker::Feed(std::span<const std::uint8_t> bytes) {
  std::vector<Frame> frames;
  for (const std::uint8_t byte : bytes) {
    recognizer_.Feed(byte);
    if (auto frame = FrameJustRecognised()) frames.push_back(std::move(*frame));
  }
  return frames;
}

// A status frame shows all four relays (every one off, then some on), so
// the state kept is the one each relay was left in.
std::optional<Frame> ReplyTracker::FrameJustRecognised() {
  Frame frame;
  bool any = false;
  for (int relay = 0; relay < kRelayCount; ++relay) {
    if (!slots_[relay].TakeTouched()) continue;
    any = true;
    frame.relays[relay] = panel_.IsShownOff(relay) ? RelayState::kOff : RelayState::kOn;
  }
  if (!any && !AllOffStatusJustCame()) return std::nullopt;
  if (!any) frame.relays.fill(RelayState::kOff);
  frame.text = FrameText();
  return frame;
}

// "@TS@", the status of a board whose relays are all off, is a reply the
// window leaves alone (it shows nothing for a mask of 0); here it says every
// relay is off. The recogniser replaced its last byte by the mask, 0, which
// no other byte leaves there, and only for the one byte that completed it.
bool ReplyTracker::AllOffStatusJustCame() const {
  const auto& w = recognizer_.Window().w;
  return w[0] == '@' && w[1] == 'T' && w[2] == 'S' && w[3] == 0;
}

// The window holds the frame's bytes, except that a status frame's last byte
// was replaced by the mask it carries; "@TS" and 0x40 + mask gives it back.
std::string ReplyTracker::FrameText() const {
  const auto& w = recognizer_.Window().w;
  const bool status = w[0] == '@' && w[1] == 'T' && w[2] == 'S';
  std::string text;
  for (int i = 0; i < 3; ++i) text += static_cast<char>(w[i]);
  text += static_cast<char>(status ? 0x40 + w[3] : w[3]);
  return text;
}

}  // namespace relay
