#pragma once

#include <array>
#include <string>
#include <string_view>

namespace relay {

enum class RelayState { kOff, kOn };

inline constexpr int kRelayCount = 4;

// One relay as the window shows it: a button whose caption names the action a
// press asks for, and a lamp pair. The caption is the only record of the
// relay's state; nothing else keeps it.
class RelaySlot {
 public:
  virtual ~RelaySlot() = default;
  virtual std::string Caption() const = 0;
  virtual void SetCaption(std::string_view caption) = 0;
  virtual void SetOnLampVisible(bool visible) = 0;
  virtual void SetOffLampVisible(bool visible) = 0;
};

inline constexpr std::string_view kCaptionWhenOff = "ON";
inline constexpr std::string_view kCaptionWhenOn = "OFF";

// The four relays' display. Holds no state of its own: it reads and writes the
// slots. Relay numbers outside 0..3 throw std::out_of_range.
class RelayPanel {
 public:
  explicit RelayPanel(const std::array<RelaySlot*, kRelayCount>& slots);

  void ShowOn(int relay);
  void ShowOff(int relay);
  void ShowAll(RelayState state);
  bool IsShownOff(int relay) const;

 private:
  RelaySlot& Slot(int relay) const;

  std::array<RelaySlot*, kRelayCount> slots_;
};

}  // namespace relay
