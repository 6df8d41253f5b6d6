#include "sim/flood.h"

#include <string_view>

namespace sim {
namespace {

// splitmix64: tiny, fast, and the same on every platform and library,
// which std::*_distribution is not.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  unsigned Below(unsigned bound) { return static_cast<unsigned>(Next() % bound); }

 private:
  std::uint64_t state_;
};

// Printable ASCII without '@', the only byte that can start a frame.
char NoiseByte(Random& random) {
  constexpr std::string_view kNoise =
      " !\"#$%&'()*+,-./0123456789:;<=>?ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
      "abcdefghijklmnopqrstuvwxyz{|}~";
  return kNoise[random.Below(kNoise.size())];
}

// One frame, applied to `mask`. The first frame of a flood is absolute.
std::string NextFrame(Random& random, RelayMask& mask, bool absolute) {
  const unsigned kind = absolute ? random.Below(2) : random.Below(4);
  if (kind == 0) {
    mask = static_cast<RelayMask>(1 + random.Below(kAllRelaysOn));
    return std::string("@TS") + static_cast<char>(0x40 + mask);
  }
  if (kind == 1) {
    const bool on = random.Below(2) == 1;
    mask = on ? kAllRelaysOn : 0;
    return on ? "@TX1" : "@TX0";
  }
  const int relay = static_cast<int>(random.Below(4));
  const bool on = random.Below(2) == 1;
  mask = static_cast<RelayMask>(on ? (mask | RelayBit(relay)) : (mask & ~RelayBit(relay)));
  return std::string("@R") + static_cast<char>('0' + relay) + (on ? '1' : '0');
}

}  // namespace

Flood MakeFlood(std::size_t size, RelayMask start, std::uint64_t seed) {
  Random random(seed);
  Flood flood{{}, static_cast<RelayMask>(start & kAllRelaysOn)};
  flood.bytes.reserve(size);
  bool first_frame = true;
  while (flood.bytes.size() < size) {
    const std::size_t noise = random.Below(8);
    for (std::size_t i = 0; i < noise && flood.bytes.size() < size; ++i) {
      flood.bytes.push_back(NoiseByte(random));
    }
    RelayMask mask = flood.final_mask;
    const std::string frame = NextFrame(random, mask, first_frame);
    first_frame = false;
    if (frame.size() > size - flood.bytes.size()) break;
    flood.bytes += frame;
    flood.final_mask = mask;
  }
  // Noise, not a cut frame, fills the end: a dangling "@TS" would swallow
  // the '@' of whatever the board sends next.
  while (flood.bytes.size() < size) flood.bytes.push_back(NoiseByte(random));
  return flood;
}

}  // namespace sim
