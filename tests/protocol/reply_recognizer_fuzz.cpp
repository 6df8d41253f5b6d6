// Feeds arbitrary byte streams to the recogniser and checks, after every byte,
// that each relay shows one consistent state: caption "ON" with only the red
// lamp, or "OFF" with only the lime lamp.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "protocol/reply_recognizer.h"
#include "tests/support/fake_console_sink.h"
#include "tests/support/fake_relay_slot.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  relay::testing::FakeRelayPanel p;
  relay::testing::FakeConsoleSink console;
  relay::ReplyRecognizer recognizer(p.panel, console);
  for (std::size_t i = 0; i < size; ++i) {
    recognizer.Feed(data[i]);
    if (p.Shown().find('?') != std::string::npos) std::abort();
  }
  return 0;
}
