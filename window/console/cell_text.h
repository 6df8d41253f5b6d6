#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace relay::console {

// One character of the console with the colour it was inserted in (0xRRGGBB).
// A received byte that shows as a placeholder keeps the byte as well, so the
// console can draw it legibly while the text stays the placeholder; zero, a
// byte that never shows, marks every other cell. Packed into the colour's
// spare byte: a cell stays eight bytes, however long the log.
struct Cell {
  char32_t ch = 0;
  std::uint32_t rgb : 24 = 0;
  std::uint32_t byte : 8 = 0;
};

// The console's characters in a gap buffer: the gap follows the caret, so the
// echo, which always inserts at the caret, never moves what lies after it.
class CellText {
 public:
  std::int64_t Size() const { return static_cast<std::int64_t>(cells_.size()) - GapLength(); }

  const Cell& At(std::int64_t index) const {
    return index < gap_begin_ ? cells_[index] : cells_[index + GapLength()];
  }

  // Replaces [from, to) with `cells`.
  void Replace(std::int64_t from, std::int64_t to, std::span<const Cell> cells);
  void Clear();

 private:
  std::int64_t GapLength() const { return gap_end_ - gap_begin_; }
  void MoveGapTo(std::int64_t index);
  void GrowGap(std::int64_t needed);

  std::vector<Cell> cells_;
  std::int64_t gap_begin_ = 0;
  std::int64_t gap_end_ = 0;
};

}  // namespace relay::console
