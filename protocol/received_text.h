#pragma once

#include <cstdint>
#include <string_view>

namespace relay {

// What the console shows for one received byte, as UTF-8. The board speaks
// single-byte Windows-1252. No byte may vanish from the log unseen, so control
// bytes and the five undefined code points show as visible placeholders; the
// zero byte alone shows nothing. CR, LF and the pair CR LF each give exactly
// one line break, which is why the byte before is needed.
std::string_view ReceivedByteText(std::uint8_t byte, std::uint8_t previous);

// Remembers the previous byte so callers can feed a stream one byte at a time.
class ReceivedTextStream {
 public:
  std::string_view Next(std::uint8_t byte) {
    std::string_view text = ReceivedByteText(byte, previous_);
    previous_ = byte;
    return text;
  }

 private:
  std::uint8_t previous_ = 0;
};

}  // namespace relay
