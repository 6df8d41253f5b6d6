#include "sim/flood.h"

#include <gtest/gtest.h>

#include <string>

#include "protocol/console_sink.h"
#include "protocol/relay_panel.h"
#include "protocol/reply_recognizer.h"
#include "tests/support/fake_console_sink.h"
#include "tests/support/fake_relay_slot.h"

namespace relay::sim {
namespace {

// What the panel's own recogniser shows after taking in `bytes`, having shown
// `shown` before.
RelayMask ShownAfter(const std::string& bytes, RelayMask shown) {
  relay::testing::FakeRelayPanel relays;
  relay::RelayPanel& panel = relays.panel;
  for (int relay = 0; relay < relay::kRelayCount; ++relay) {
    (shown & RelayBit(relay)) != 0 ? panel.ShowOn(relay) : panel.ShowOff(relay);
  }
  relay::testing::FakeConsoleSink console;
  relay::ReplyRecognizer recognizer(panel, console);
  for (const char byte : bytes) recognizer.Feed(static_cast<std::uint8_t>(byte));
  RelayMask mask = 0;
  for (int relay = 0; relay < relay::kRelayCount; ++relay) {
    if (!panel.IsShownOff(relay)) mask |= RelayBit(relay);
  }
  return mask;
}

const std::size_t kSizes[] = {0, 1, 3, 4, 7, 12, 100, 4096, 20'000};
const std::uint64_t kSeeds[] = {kDefaultFloodSeed, 1, 42};

TEST(Flood, HasTheSizeAskedForAndNoLineBreaks) {
  for (const std::size_t size : kSizes) {
    const Flood flood = MakeFlood(size, 0);
    EXPECT_EQ(flood.bytes.size(), size);
    EXPECT_EQ(flood.bytes.find_first_of("\r\n"), std::string::npos) << "size " << size;
  }
}

TEST(Flood, IsTheSameForTheSameSeedOnly) {
  EXPECT_EQ(MakeFlood(5000, 3, 7).bytes, MakeFlood(5000, 3, 7).bytes);
  EXPECT_NE(MakeFlood(5000, 3, 7).bytes, MakeFlood(5000, 3, 8).bytes);
}

TEST(Flood, CarriesFramesOfEveryKind) {
  const std::string bytes = MakeFlood(20'000, 0).bytes;
  for (const char* frame : {"@R0", "@R3", "@TX1", "@TX0", "@TS"}) {
    EXPECT_NE(bytes.find(frame), std::string::npos) << frame;
  }
}

// The board writes a flood as its generator makes it, a chunk at a time; what
// arrives must be the very flood that tests and benchmarks make whole.
TEST(Flood, MadeChunkByChunkIsTheWholeFlood) {
  for (const std::uint64_t seed : kSeeds) {
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{3}, std::size_t{4}, std::size_t{11}, std::size_t{100'003}}) {
      const Flood whole = MakeFlood(size, 5, seed);
      for (const std::size_t chunk_size : {1, 3, 4, 11, 16, 17, 4096}) {
        const std::string shown = "seed " + std::to_string(seed) + " size " + std::to_string(size) +
                                  " chunks of " + std::to_string(chunk_size);
        FloodGenerator generator(size, 5, seed);
        std::string joined;
        std::string chunk;
        for (std::size_t round = 0; !generator.Done() && round <= size; ++round) {
          chunk.clear();
          generator.AppendTo(chunk, chunk_size);
          ASSERT_LE(chunk.size(), chunk_size) << shown;
          joined += chunk;
        }
        EXPECT_TRUE(generator.Done()) << shown;
        EXPECT_TRUE(joined == whole.bytes) << shown;
        EXPECT_EQ(generator.FinalMask(), whole.final_mask) << shown;
      }
    }
  }
}

// The final mask must be what a receiver shows, even one that showed
// something else before: that is what lets a benchmark check the panel.
TEST(Flood, FinalMaskIsWhatThePanelShows) {
  for (const std::uint64_t seed : kSeeds) {
    for (const std::size_t size : kSizes) {
      for (const RelayMask start : {RelayMask{0}, RelayMask{5}, kAllRelaysOn}) {
        const Flood flood = MakeFlood(size, start, seed);
        const bool has_frame = flood.bytes.find('@') != std::string::npos;
        if (!has_frame) {
          EXPECT_EQ(flood.final_mask, start);
        }
        EXPECT_EQ(ShownAfter(flood.bytes, start), flood.final_mask)
            << "seed " << seed << " size " << size << " start " << int{start};
        if (has_frame) {
          const auto other = static_cast<RelayMask>(~start & kAllRelaysOn);
          EXPECT_EQ(ShownAfter(flood.bytes, other), flood.final_mask)
              << "seed " << seed << " size " << size << " shown before " << int{other};
        }
      }
    }
  }
}

// A frame cut at the end would leave "@TS" waiting, and the '@' of the next
// reply would be taken as a status byte of mask 0, hiding that reply.
TEST(Flood, NeverEndsInsideAFrame) {
  for (const std::uint64_t seed : kSeeds) {
    for (const std::size_t size : kSizes) {
      const Flood flood = MakeFlood(size, kAllRelaysOn, seed);
      const std::string followed = flood.bytes + "@TX0";
      EXPECT_EQ(ShownAfter(followed, kAllRelaysOn), 0) << "seed " << seed << " size " << size;
    }
  }
}

}  // namespace
}  // namespace relay::sim
