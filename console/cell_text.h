#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

namespace relay::console {

// One character of the console with the colour it was inserted in (0xRRGGBB).
// A received byte that shows as a placeholder keeps the byte as well, so the
// console can draw it legibly while the text stays the placeholder; zero, a
// byte that never shows, marks every other cell.
struct Cell {
  char32_t ch = 0;
  std::uint32_t rgb = 0;
  std::uint8_t byte = 0;
};

// The console's characters in a gap buffer: the gap follows the caret, so the
// echo, which always inserts at the caret, never moves what lies after it.
//
// A log is held for hours, so each cell is stored in three bytes: 21 bits of
// character (placeholders with their byte folded into the codes past
// Unicode's last) and 3 bits naming its colour in a small palette. The
// console uses a handful of colours; from the eighth distinct colour on,
// every further one is kept as the eighth. The buffer's unused part is never
// written, so the memory it takes follows what is held.
class CellText {
 public:
  std::int64_t Size() const { return capacity_ - GapLength(); }

  Cell At(std::int64_t index) const { return Decode(Stored(index)); }
  char32_t CharAt(std::int64_t index) const { return DecodeChar(Stored(index) & kCodeMask); }

  // Replaces [from, to) with `cells`.
  void Replace(std::int64_t from, std::int64_t to, std::span<const Cell> cells);
  // Drops the first `count` cells.
  void EraseFront(std::int64_t count);
  void Clear();

 private:
  using Packed = std::array<std::uint8_t, 3>;
  static constexpr std::uint32_t kCodeMask = (1u << 21) - 1;
  static constexpr int kColourShift = 21;
  static constexpr std::size_t kColours = 8;

  std::uint32_t Stored(std::int64_t index) const {
    const Packed& p = cells_[index < gap_begin_ ? index : index + GapLength()];
    return p[0] | (p[1] << 8) | (static_cast<std::uint32_t>(p[2]) << 16);
  }
  std::uint32_t Encode(const Cell& cell);
  Cell Decode(std::uint32_t stored) const;
  static char32_t DecodeChar(std::uint32_t code);
  std::uint32_t ColourIndex(std::uint32_t rgb);

  std::int64_t GapLength() const { return gap_end_ - gap_begin_; }
  void MoveGapTo(std::int64_t index);
  void GrowGap(std::int64_t needed);

  std::unique_ptr<Packed[]> cells_;
  std::int64_t capacity_ = 0;
  std::int64_t gap_begin_ = 0;
  std::int64_t gap_end_ = 0;
  std::array<std::uint32_t, kColours> palette_{};
  std::size_t colours_ = 0;
  std::uint32_t last_rgb_ = 0;  // with its index, the echo's usual case
  std::uint32_t last_index_ = 0;
  bool last_valid_ = false;
};

}  // namespace relay::console
