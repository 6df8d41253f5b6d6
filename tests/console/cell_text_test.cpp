// The console's packed cells: every character, colour and placeholder byte
// comes back as it went in.

#include "console/cell_text.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using relay::console::Cell;
using relay::console::CellText;

bool Same(const Cell& a, const Cell& b) {
  return a.ch == b.ch && a.rgb == b.rgb && a.byte == b.byte;
}

TEST(CellTextTest, EveryKindOfCellReadsBackAsStored) {
  const std::vector<Cell> cells = {
      {U'@', 0x008000, 0},       // ASCII, received green
      {U'é', 0x800080, 0},       // Latin-1, sent purple
      {U'€', 0x000000, 0},       // outside Latin-1
      {U'😀', 0x008000, 0},       // outside the basic plane
      {0x10FFFF, 0x123456, 0},   // Unicode's last character
      {0x2400, 0x008000, 0x00},  // a placeholder typed, without its byte
      {0x2401, 0x008000, 0x01},  // control pictures with their bytes
      {0x241F, 0x008000, 0x1F}, {0x2421, 0x008000, 0x7F},
      {0xFFFD, 0x008000, 0x81},  // the code page's holes share one picture
      {0xFFFD, 0x008000, 0x8D}, {U'\n', 0x008000, 0},
  };
  CellText text;
  text.Replace(0, 0, cells);
  ASSERT_EQ(text.Size(), static_cast<std::int64_t>(cells.size()));
  for (std::size_t i = 0; i < cells.size(); ++i) {
    EXPECT_TRUE(Same(text.At(static_cast<std::int64_t>(i)), cells[i])) << "cell " << i;
    EXPECT_EQ(text.CharAt(static_cast<std::int64_t>(i)), cells[i].ch) << "cell " << i;
  }
}

TEST(CellTextTest, EightColoursAreKeptAndFurtherOnesShowAsTheEighth) {
  CellText text;
  std::vector<Cell> cells;
  for (std::uint32_t i = 0; i < 10; ++i) cells.push_back({U'a', 0x010101 * (i + 1), 0});
  text.Replace(0, 0, cells);
  for (std::int64_t i = 0; i < 8; ++i) EXPECT_EQ(text.At(i).rgb, cells[i].rgb) << i;
  EXPECT_EQ(text.At(8).rgb, cells[7].rgb);
  EXPECT_EQ(text.At(9).rgb, cells[7].rgb);
  text.Clear();  // and a cleared text has its palette free again
  text.Replace(0, 0, std::vector<Cell>{{U'b', 0xABCDEF, 0}});
  EXPECT_EQ(text.At(0).rgb, 0xABCDEFu);
}

// The history's cut, with the gap at the end (the echo's case), in the
// middle (the operator typing further up) and inside the cut.
TEST(CellTextTest, EraseFrontKeepsTheRestInOrderWhereverTheGapIs) {
  for (const std::int64_t gap_at : {100, 60, 10}) {
    CellText text;
    std::vector<Cell> cells;
    for (int i = 0; i < 100; ++i) cells.push_back({static_cast<char32_t>(U'0' + i), 0, 0});
    text.Replace(0, 0, cells);
    text.Replace(gap_at, gap_at, {});  // moves the gap there
    text.EraseFront(30);
    ASSERT_EQ(text.Size(), 70) << "gap at " << gap_at;
    for (std::int64_t i = 0; i < 70; ++i)
      ASSERT_EQ(text.CharAt(i), static_cast<char32_t>(U'0' + 30 + i)) << "gap at " << gap_at;
    text.Replace(70, 70, std::vector<Cell>{{U'!', 0, 0}});
    EXPECT_EQ(text.CharAt(70), U'!');
  }
}

}  // namespace
