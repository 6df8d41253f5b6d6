/*
 * Checks how a text of cells is cut into visual lines, first against lines written out by hand and
 * then against a second layout. Each test fills a CellText, builds a WrapLayout on it and sets a
 * width before reading any line. The random test keeps one layout alive, tells it of every edit
 * once the text has changed, and compares it with a layout made afresh from the same text. Both
 * must agree on each line's length and ending, so a slip in the incremental update shows as a
 * difference.
 */
#include "console/wrap_layout.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace relay::console {
namespace {

std::vector<Cell> Cells(const std::u32string& text) {
  std::vector<Cell> cells;
  for (char32_t ch : text) cells.push_back({ch, 0});
  return cells;
}

// A line's length counts the line break or the space that ends it, so the lines joined give back
// the whole text.
std::u32string LineText(const CellText& text, const WrapLayout& layout, std::int64_t line) {
  const std::int64_t start = layout.LineStart(line);
  const std::int64_t length = layout.Line(line).length;
  std::u32string out;
  for (std::int64_t i = 0; i < length; ++i) out += text.At(start + i).ch;
  return out;
}

std::vector<std::u32string> Lines(const CellText& text, const WrapLayout& layout) {
  std::vector<std::u32string> lines;
  for (std::int64_t i = 0; i < layout.LineCount(); ++i) lines.push_back(LineText(text, layout, i));
  return lines;
}

// Each line's length and how it ends: over the same text, that is the whole layout.
std::vector<std::pair<std::int64_t, LineEnd>> Shape(const WrapLayout& layout) {
  std::vector<std::pair<std::int64_t, LineEnd>> shape;
  shape.reserve(static_cast<std::size_t>(layout.LineCount()));
  for (std::int64_t i = 0; i < layout.LineCount(); ++i) {
    const VisualLine line = layout.Line(i);
    shape.emplace_back(line.length, line.end);
  }
  return shape;
}

struct WrapCase {
  const char* name;
  std::u32string text;
  std::vector<std::u32string> lines;
};

// In "hello world again" the first ten cells end inside "world", so the break falls back to after
// the space and the line is six cells long. In "aaaaaaaaaa bbb" the space is the eleventh cell,
// yet it stays on the first line.
TEST(WrapLayoutTest, WrapsLikeARichEditAtTenColumns) {
  const std::u32string run25(25, U'a');
  const std::vector<WrapCase> cases = {
      {"empty text is one empty line", U"", {U""}},
      {"unbroken run breaks every full line",
       run25,
       {run25.substr(0, 10), run25.substr(10, 10), U"aaaaa"}},
      {"exactly one full line", std::u32string(10, U'a'), {std::u32string(10, U'a')}},
      {"breaks after the last space that fits",
       U"hello world again",
       {U"hello ", U"world ", U"again"}},
      {"a space at the edge hangs", U"aaaaaaaaaa bbb", {U"aaaaaaaaaa ", U"bbb"}},
      {"a long word starts a new line", U"ab cccccccccccccc", {U"ab ", U"cccccccccc", U"cccc"}},
      {"line break ends the line", U"ab\ncd", {U"ab\n", U"cd"}},
      {"trailing line break leaves an empty line", U"ab\n", {U"ab\n", U""}},
      {"tab is a cell and a break", U"aaaa\tbbbbbbbb", {U"aaaa\t", U"bbbbbbbb"}},
  };
  for (const WrapCase& c : cases) {
    CellText text;
    const std::vector<Cell> cells = Cells(c.text);
    text.Replace(0, 0, cells);
    WrapLayout layout(text);
    layout.SetColumns(10);
    EXPECT_EQ(Lines(text, layout), c.lines) << c.name;
  }
}

// Offset 10 is both the end of the first full line and the start of the second. Offset 25 is the
// text's size, one past the last cell, and still belongs to the last line.
TEST(WrapLayoutTest, LineOfPutsAWrapOffsetOnTheLaterLine) {
  CellText text;
  const std::vector<Cell> cells = Cells(std::u32string(25, U'a'));
  text.Replace(0, 0, cells);
  WrapLayout layout(text);
  layout.SetColumns(10);
  EXPECT_EQ(layout.LineOf(0), 0);
  EXPECT_EQ(layout.LineOf(9), 0);
  EXPECT_EQ(layout.LineOf(10), 1);
  EXPECT_EQ(layout.LineOf(25), 2);
}

// Edits keep the layout identical to laying the whole text out afresh. The
// alphabets favour long unbroken runs, where lines are kept rather than
// re-wrapped, and words, where re-wrapping must find its way back into step.
class WrapLayoutEditTest : public ::testing::TestWithParam<std::u32string> {};

TEST_P(WrapLayoutEditTest, RandomEditsMatchAFreshLayout) {
  const std::u32string alphabet = GetParam();
  std::mt19937 random(12345);
  CellText text;
  WrapLayout layout(text);
  // The text is not cleared between widths, so the second and third SetColumns must re-wrap what
  // the earlier steps left.
  for (int columns : {1, 7, 16}) {
    layout.SetColumns(columns);
    for (int step = 0; step < 1200; ++step) {
      const std::int64_t size = text.Size();
      // Half the edits fall at the end, where the echo usually lands.
      const std::int64_t at =
          random() % 2 == 0
              ? std::uniform_int_distribution<std::int64_t>(0, size)(random)
              : std::max<std::int64_t>(size - static_cast<std::int64_t>(random() % 8), 0);
      const bool erase = size > 0 && random() % (size > 1500 ? 2 : 4) == 0;  // keeps the text small
      // Capped by what lies after the edit, so at + removed never passes the end of the text.
      const std::int64_t removed = erase ? std::uniform_int_distribution<std::int64_t>(
                                               0, std::min<std::int64_t>(size - at, 30))(random)
                                         : 0;
      std::u32string inserted;
      // An erase may also insert one cell, which makes it a replacement, or come out as an edit
      // that changes nothing.
      const int length =
          erase ? static_cast<int>(random() % 2) : 1 + static_cast<int>(random() % 5);
      for (int i = 0; i < length; ++i) inserted += alphabet[random() % alphabet.size()];
      const std::vector<Cell> cells = Cells(inserted);
      text.Replace(at, at + removed, cells);
      // Update gets a position and two counts but no cells, so the text must change first.
      layout.Update(at, removed, static_cast<std::int64_t>(cells.size()));

      WrapLayout fresh(text);
      fresh.SetColumns(columns);
      // Stops at the first mismatch, since later steps would build on a layout that is already
      // wrong.
      ASSERT_EQ(Shape(layout), Shape(fresh))
          << "columns " << columns << ", step " << step << ", edit at " << at;
    }
  }
}

// Letters are drawn by index, so repeats set the odds: the first alphabet offers no place to
// break, and only the third has line breaks.
INSTANTIATE_TEST_SUITE_P(Alphabets, WrapLayoutEditTest,
                         ::testing::Values(std::u32string(U"aaaaaaaaaaaaaaaaaaab"),
                                           std::u32string(U"aaaab  "),
                                           std::u32string(U"aaaaaaaaaaaaaaa \n\t")));

}  // namespace
}  // namespace relay::console
