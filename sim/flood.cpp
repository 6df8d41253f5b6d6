#include "sim/flood.h"

#include <algorithm>
#include <string_view>

namespace relay::sim {
namespace {

constexpr std::size_t kFrameSize = 4;

}  // namespace

std::uint64_t FloodGenerator::Random::Next() {
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

FloodGenerator::FloodGenerator(std::size_t size, RelayMask start, std::uint64_t seed)
    : size_(size),
      body_end_(size >= kFrameSize ? size - kFrameSize : size),
      random_(seed),
      final_mask_(static_cast<RelayMask>(start & kAllRelaysOn)) {
  if (size >= kFrameSize) {
    closing_ = AbsoluteFrame(final_mask_);
  } else {
    stage_ = Stage::kNoise;
  }
  CloseWhenBodyIsMade();
}

void FloodGenerator::AppendTo(std::string& out, std::size_t max) {
  while (out.size() < max) {
    if (piece_begin_ == piece_end_) {
      if (stage_ == Stage::kDone) return;
      MakePiece();
      continue;
    }
    const std::size_t count = std::min(piece_end_ - piece_begin_, max - out.size());
    out.append(piece_.data() + piece_begin_, count);
    piece_begin_ += count;
  }
}

void FloodGenerator::MakePiece() {
  piece_begin_ = 0;
  piece_end_ = 0;
  switch (stage_) {
    case Stage::kBody:
      MakeBodyPiece();
      break;
    case Stage::kNoise:
      MakeNoise(std::min(kMaxPiece, body_end_ - made_));
      break;
    case Stage::kClosing:
      // Only a flood long enough for a frame has one to close with.
      if (size_ >= kFrameSize) Put(closing_);
      stage_ = Stage::kDone;
      return;
    case Stage::kDone:
      return;
  }
  CloseWhenBodyIsMade();
}

void FloodGenerator::MakeBodyPiece() {
  MakeNoise(std::min<std::size_t>(random_.Below(8), body_end_ - made_));
  const Frame frame = AnyFrame();
  // A frame that does not fit is dropped rather than cut: a dangling "@TS"
  // would swallow the '@' of the closing frame.
  if (frame.size() <= body_end_ - made_) {
    Put(frame);
  } else {
    stage_ = Stage::kNoise;
  }
}

// Printable ASCII without '@', the only byte that can start a frame.
void FloodGenerator::MakeNoise(std::size_t count) {
  constexpr std::string_view kNoise =
      " !\"#$%&'()*+,-./0123456789:;<=>?ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
      "abcdefghijklmnopqrstuvwxyz{|}~";
  for (std::size_t i = 0; i < count; ++i) {
    piece_[piece_end_++] = kNoise[random_.Below(kNoise.size())];
  }
  made_ += count;
}

void FloodGenerator::Put(const Frame& frame) {
  std::copy(frame.begin(), frame.end(), piece_.begin() + static_cast<std::ptrdiff_t>(piece_end_));
  piece_end_ += frame.size();
  made_ += frame.size();
}

void FloodGenerator::CloseWhenBodyIsMade() {
  if (made_ == body_end_ && stage_ != Stage::kDone) stage_ = Stage::kClosing;
}

// A frame that sets every relay, so what follows does not depend on what the
// receiver showed before: a status (never of mask 0, whose byte is '@'), or
// all-on/all-off.
FloodGenerator::Frame FloodGenerator::AbsoluteFrame(RelayMask& mask) {
  if (random_.Below(2) == 0) {
    mask = static_cast<RelayMask>(1 + random_.Below(kAllRelaysOn));
    return {'@', 'T', 'S', static_cast<char>(0x40 + mask)};
  }
  const bool on = random_.Below(2) == 1;
  mask = on ? kAllRelaysOn : 0;
  return {'@', 'T', 'X', on ? '1' : '0'};
}

// Half of the frames switch a single relay, half set them all.
FloodGenerator::Frame FloodGenerator::AnyFrame() {
  if (random_.Below(2) == 0) {
    RelayMask ignored = 0;
    return AbsoluteFrame(ignored);
  }
  const auto relay = static_cast<char>('0' + random_.Below(4));
  return {'@', 'R', relay, random_.Below(2) == 1 ? '1' : '0'};
}

Flood MakeFlood(std::size_t size, RelayMask start, std::uint64_t seed) {
  FloodGenerator generator(size, start, seed);
  Flood flood;
  flood.bytes.reserve(size);
  generator.AppendTo(flood.bytes, size);
  flood.final_mask = generator.FinalMask();
  return flood;
}

}  // namespace relay::sim
