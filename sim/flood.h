#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/board_logic.h"

namespace relay::sim {

inline constexpr std::uint64_t kDefaultFloodSeed = 0x5EED'B0A2D;

// A burst of board output for load tests: reply frames with printable noise
// between them, and not one CR or LF, so a receiver cannot lean on lines.
// Noise never holds '@' and frames never carry a status of mask 0, so the
// only frames a recogniser can find are the ones placed here. A flood of
// four bytes or more ends on an absolute frame (status or all-on/all-off)
// drawn before anything else: the final state neither depends on what the
// receiver showed before nor needs the whole flood made to be known.
struct Flood {
  std::string bytes;
  // The relays as the last frame leaves them; the starting mask when the
  // flood is too short to hold a frame.
  RelayMask final_mask = 0;
};

// Makes a flood as it is written, a few bytes at a time: it holds one frame
// and its noise, never the flood, so a flood may be far larger than memory.
class FloodGenerator {
 public:
  FloodGenerator(std::size_t size, RelayMask start, std::uint64_t seed = kDefaultFloodSeed);

  // Appends the next bytes to `out` until `out` holds `max` bytes or the
  // flood is all out.
  void AppendTo(std::string& out, std::size_t max);
  bool Done() const { return stage_ == Stage::kDone && piece_begin_ == piece_end_; }
  RelayMask FinalMask() const { return final_mask_; }

 private:
  // Frames and noise up to the closing frame; noise alone once no frame
  // fits before it; then the closing frame.
  enum class Stage { kBody, kNoise, kClosing, kDone };

  // splitmix64: tiny, fast, and the same on every platform and library,
  // which std::*_distribution is not.
  class Random {
   public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next();
    unsigned Below(unsigned bound) { return static_cast<unsigned>(Next() % bound); }

   private:
    std::uint64_t state_;
  };

  using Frame = std::array<char, 4>;

  void MakePiece();
  void MakeBodyPiece();
  void MakeNoise(std::size_t count);
  void Put(const Frame& frame);
  void CloseWhenBodyIsMade();
  Frame AbsoluteFrame(RelayMask& mask);
  Frame AnyFrame();

  // A noise run and its frame, or a run of noise alone.
  static constexpr std::size_t kMaxPiece = 16;

  std::size_t size_;
  std::size_t body_end_;  // where the closing frame starts
  std::size_t made_ = 0;  // bytes made so far, handed out or still in the piece
  Random random_;
  Stage stage_ = Stage::kBody;
  RelayMask final_mask_;
  Frame closing_{};
  std::array<char, kMaxPiece> piece_{};
  std::size_t piece_begin_ = 0;
  std::size_t piece_end_ = 0;
};

// The whole flood at once, for callers that check what arrives. The same
// size, start and seed always give the same bytes.
Flood MakeFlood(std::size_t size, RelayMask start, std::uint64_t seed = kDefaultFloodSeed);

}  // namespace relay::sim
