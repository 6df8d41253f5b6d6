#include "console/cell_text.h"

#include <algorithm>
#include <cstring>

namespace relay::console {

namespace {

// Placeholders that carry their byte: the control pictures U+2400..U+2421
// and the replacement character, each with the byte it stands for.
constexpr std::uint32_t kFirstByteCode = 0x110000;
constexpr char32_t kFirstPicture = 0x2400;
constexpr std::uint32_t kPictures = 0x22;
constexpr char32_t kReplacement = 0xFFFD;

// Which placeholder a character is, or -1.
int PlaceholderIndex(char32_t ch) {
  if (ch >= kFirstPicture && ch < kFirstPicture + kPictures)
    return static_cast<int>(ch - kFirstPicture);
  if (ch == kReplacement) return kPictures;
  return -1;
}

}  // namespace

std::uint32_t CellText::ColourIndex(std::uint32_t rgb) {
  if (last_valid_ && rgb == last_rgb_) return last_index_;
  std::size_t index = 0;
  while (index < colours_ && palette_[index] != rgb) ++index;
  if (index == colours_) {
    if (colours_ < kColours) {
      palette_[colours_++] = rgb;
    } else {
      index = kColours - 1;
    }
  }
  last_rgb_ = rgb;
  last_index_ = static_cast<std::uint32_t>(index);
  last_valid_ = true;
  return last_index_;
}

std::uint32_t CellText::Encode(const Cell& cell) {
  std::uint32_t code = cell.ch <= 0x10FFFF ? cell.ch : kReplacement;
  if (const int placeholder = PlaceholderIndex(cell.ch); cell.byte != 0 && placeholder >= 0)
    code = kFirstByteCode + static_cast<std::uint32_t>(placeholder) * 256 + cell.byte;
  return code | (ColourIndex(cell.rgb & 0xFFFFFF) << kColourShift);
}

char32_t CellText::DecodeChar(std::uint32_t code) {
  if (code < kFirstByteCode) return code;
  const std::uint32_t placeholder = (code - kFirstByteCode) >> 8;
  return placeholder < kPictures ? kFirstPicture + placeholder : kReplacement;
}

Cell CellText::Decode(std::uint32_t stored) const {
  const std::uint32_t code = stored & kCodeMask;
  Cell cell;
  cell.ch = DecodeChar(code);
  cell.rgb = palette_[stored >> kColourShift];
  cell.byte = code >= kFirstByteCode ? static_cast<std::uint8_t>(code & 0xFF) : 0;
  return cell;
}

void CellText::Replace(std::int64_t from, std::int64_t to, std::span<const Cell> cells) {
  MoveGapTo(from);
  gap_end_ += to - from;  // the removed cells join the gap
  const auto count = static_cast<std::int64_t>(cells.size());
  if (GapLength() < count) GrowGap(count);
  for (const Cell& cell : cells) {
    const std::uint32_t stored = Encode(cell);
    cells_[gap_begin_++] = {static_cast<std::uint8_t>(stored),
                            static_cast<std::uint8_t>(stored >> 8),
                            static_cast<std::uint8_t>(stored >> 16)};
  }
}

// The history's usual cut: only what lies before the gap moves, and with the
// caret at the end that is the cut's remainder, once.
void CellText::EraseFront(std::int64_t count) {
  count = std::clamp<std::int64_t>(count, 0, Size());
  if (count <= gap_begin_) {
    std::memmove(cells_.get(), cells_.get() + count,
                 static_cast<std::size_t>(gap_begin_ - count) * sizeof(Packed));
    gap_begin_ -= count;
    return;
  }
  MoveGapTo(0);
  gap_end_ += count;
}

void CellText::Clear() {
  cells_.reset();
  capacity_ = gap_begin_ = gap_end_ = 0;
  colours_ = 0;
  last_valid_ = false;
}

void CellText::MoveGapTo(std::int64_t index) {
  Packed* base = cells_.get();
  if (index < gap_begin_) {
    std::memmove(base + gap_end_ - (gap_begin_ - index), base + index,
                 static_cast<std::size_t>(gap_begin_ - index) * sizeof(Packed));
  } else if (index > gap_begin_) {
    std::memmove(base + gap_begin_, base + gap_end_,
                 static_cast<std::size_t>(index - gap_begin_) * sizeof(Packed));
  }
  gap_end_ += index - gap_begin_;
  gap_begin_ = index;
}

// Doubling keeps the echo's amortised cost per cell constant. The new buffer
// is left uninitialised: the gap's pages are never written, so they take no
// memory until text fills them.
void CellText::GrowGap(std::int64_t needed) {
  const std::int64_t size = Size();
  const std::int64_t capacity = std::max<std::int64_t>(2 * size, size + needed) + 64;
  auto grown = std::make_unique_for_overwrite<Packed[]>(static_cast<std::size_t>(capacity));
  const std::int64_t tail = capacity_ - gap_end_;
  if (gap_begin_ > 0)
    std::memcpy(grown.get(), cells_.get(), static_cast<std::size_t>(gap_begin_) * sizeof(Packed));
  if (tail > 0)
    std::memcpy(grown.get() + capacity - tail, cells_.get() + gap_end_,
                static_cast<std::size_t>(tail) * sizeof(Packed));
  cells_ = std::move(grown);
  capacity_ = capacity;
  gap_end_ = capacity - tail;
}

}  // namespace relay::console
