#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace relay::relayctl {

// The two things the commands do with a board: send it a command, and take
// what it has sent. Tests put scripted replies behind it.
class BoardLink {
 public:
  virtual ~BoardLink() = default;
  // One write of the whole command; false when the port did not take it.
  // What came before the write is not its answer: Receive gives only what
  // came after.
  virtual bool Send(std::string_view bytes) = 0;
  // Whatever has come, up to `into.size()` bytes, waiting a short while (the
  // port's read time-out) for the first; 0 when nothing came. Never returns
  // at once over and over: callers may loop on it.
  virtual std::size_t Receive(std::span<std::uint8_t> into) = 0;
  // The command sent last has had its answer: nothing more is read for it.
  // A link shared with others lets the next one have the board meanwhile.
  virtual void EndExchange() {}
};

}  // namespace relay::relayctl
