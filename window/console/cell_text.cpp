/*
 * Edits by moving the gap to the edit, widening it over the removed cells and filling its front
 * with the new ones, reallocating only when it is too small.
 */
#include "window/console/cell_text.h"

#include <algorithm>

namespace relay::console {

void CellText::Replace(std::int64_t from, std::int64_t to, std::span<const Cell> cells) {
  MoveGapTo(from);
  gap_end_ += to - from;  // the removed cells join the gap
  const auto count = static_cast<std::int64_t>(cells.size());
  if (GapLength() < count) GrowGap(count);
  std::copy(cells.begin(), cells.end(), cells_.begin() + gap_begin_);
  gap_begin_ += count;
}

void CellText::Clear() {
  // The swap releases the storage, which clear() would keep.
  std::vector<Cell>().swap(cells_);
  gap_begin_ = gap_end_ = 0;
}

void CellText::MoveGapTo(std::int64_t index) {
  auto base = cells_.begin();
  if (index < gap_begin_) {
    // The ranges may overlap, so this copies from the back: with the gap at [5, 8) and index 3,
    // cells 3 and 4 land at 6 and 7.
    std::copy_backward(base + index, base + gap_begin_, base + gap_end_);
  } else if (index > gap_begin_) {
    std::copy(base + gap_end_, base + gap_end_ + (index - gap_begin_), base + gap_begin_);
  }
  gap_end_ += index - gap_begin_;
  gap_begin_ = index;
}

// Doubling keeps the echo's amortised cost per cell constant.
void CellText::GrowGap(std::int64_t needed) {
  const std::int64_t size = Size();
  // For 100 cells and 1 needed: max(200, 101) + 64 = 264, a gap of 164.
  const std::int64_t capacity = std::max<std::int64_t>(2 * size, size + needed) + 64;
  std::vector<Cell> grown(static_cast<std::size_t>(capacity));
  const std::int64_t tail = static_cast<std::int64_t>(cells_.size()) - gap_end_;
  std::copy(cells_.begin(), cells_.begin() + gap_begin_, grown.begin());
  std::copy(cells_.begin() + gap_end_, cells_.end(), grown.end() - tail);
  cells_.swap(grown);
  gap_end_ = capacity - tail;
}

}  // namespace relay::console
