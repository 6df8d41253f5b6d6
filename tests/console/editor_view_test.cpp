// The view over the text: the page the pane shows follows the caret, stays
// where the operator scrolled to read, and comes back with the operator's
// own moves.

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

#include "tests/console/editor_test_support.h"

namespace relay::testing {
namespace {

using console::CellSpot;
using console::Key;

// Full lines of 'x' with no line break, ending at the caret.
void EchoLines(console::Editor& editor, int lines, char ch = 'x') {
  EchoEach(editor, kGreen, std::string(static_cast<std::size_t>(lines) * 16, ch));
}

TEST_F(EditorTest, TheViewFollowsTheCaretAtTheEnd) {
  EchoLines(editor_, 300);
  editor_.SettleView();
  EXPECT_EQ(editor_.LastFirstLine(), editor_.Layout().LineCount() - kPageLines);
  EXPECT_EQ(editor_.FirstVisibleLine(), editor_.LastFirstLine());
  EXPECT_EQ(editor_.PageEnd(), editor_.Layout().LineCount());
}

// The operator scrolled up to read: bytes still go in at the caret, but the
// view stays until the operator brings the caret's line back into sight.
TEST_F(EditorTest, TheViewStaysWhereTheOperatorScrolledUntilTheCaretIsInSightAgain) {
  EchoLines(editor_, 200);
  editor_.SettleView();
  editor_.ScrollTo(editor_.FirstVisibleLine() - kPageLines);
  const std::int64_t reading = editor_.FirstVisibleLine();
  ASSERT_LT(reading, editor_.LastFirstLine());
  EchoLines(editor_, 3, 'y');
  editor_.SettleView();
  EXPECT_EQ(editor_.FirstVisibleLine(), reading);
  EXPECT_TRUE(Text(editor_).ends_with(std::string(3 * kColumns, 'y')));
  EXPECT_EQ(editor_.Caret(), editor_.Size());

  editor_.ScrollTo(editor_.LastFirstLine());
  EchoLines(editor_, 3);
  editor_.SettleView();
  EXPECT_EQ(editor_.FirstVisibleLine(), editor_.LastFirstLine()) << "following the caret again";
}

// The operator's own moves and edits bring the caret into view, wherever the
// view was.
TEST_F(EditorTest, TheOperatorsMovesBringTheCaretBackIntoView) {
  EchoLines(editor_, 100);
  editor_.SettleView();
  const std::int64_t bottom = editor_.FirstVisibleLine();
  for (const auto& move : std::initializer_list<std::function<void()>>{
           [&] { editor_.SetSelection(editor_.Size() - 1, editor_.Size() - 1); },
           [&] { editor_.Press(Key::kRight, {}); },
           [&] { editor_.Type(U"!"); },
           [&] { editor_.SelectAll(); },
       }) {
    editor_.ScrollTo(0);
    EchoLines(editor_, 1);
    editor_.SettleView();
    ASSERT_EQ(editor_.FirstVisibleLine(), 0);
    move();
    editor_.SettleView();
    EXPECT_GT(editor_.FirstVisibleLine(), bottom);
    EXPECT_TRUE(editor_.CaretOnPage().has_value());
  }
}

TEST_F(EditorTest, ScrollingStaysWithinTheText) {
  EchoLines(editor_, 20);
  editor_.ScrollTo(-3);
  EXPECT_EQ(editor_.FirstVisibleLine(), 0);
  EXPECT_EQ(editor_.PageEnd(), kPageLines + 1) << "the line the page's bottom cuts too";
  editor_.ScrollTo(1000);
  EXPECT_EQ(editor_.FirstVisibleLine(), editor_.LastFirstLine());
  EXPECT_EQ(editor_.LastFirstLine(), editor_.Layout().LineCount() - kPageLines);
  editor_.Clear();
  EXPECT_EQ(editor_.LastFirstLine(), 0);
  EXPECT_EQ(editor_.FirstVisibleLine(), 0);
}

// A shorter text pulls the view back onto it.
TEST_F(EditorTest, AShorterTextKeepsTheViewOnIt) {
  EchoLines(editor_, 40);
  editor_.SettleView();
  editor_.SetSelection(10 * kColumns, editor_.Size());
  editor_.EraseSelection();
  editor_.SettleView();
  EXPECT_EQ(editor_.FirstVisibleLine(), editor_.LastFirstLine());
  EXPECT_LE(editor_.LastFirstLine(), 10 - kPageLines + 1);
  EXPECT_TRUE(editor_.CaretOnPage().has_value());
}

// While the operator reads further up, a taller page keeps the view on the
// text rather than past its end.
TEST_F(EditorTest, ATallerPageKeepsTheViewOnTheText) {
  EchoLines(editor_, 40);
  editor_.SettleView();
  editor_.ScrollTo(20);
  editor_.SetPageLines(30);
  editor_.SettleView();
  EXPECT_EQ(editor_.FirstVisibleLine(), 40 - 30);
  EXPECT_EQ(editor_.PageEnd(), 40);
}

// The caret shows on the page's lines, the one cut by the bottom included,
// at most at the end of a full line.
TEST_F(EditorTest, TheCaretShowsOnlyOnThePage) {
  EchoLines(editor_, 20);
  editor_.SettleView();
  ASSERT_EQ(editor_.FirstVisibleLine(), 20 - kPageLines);
  const std::optional<CellSpot> at_end = editor_.CaretOnPage();
  ASSERT_TRUE(at_end.has_value());
  EXPECT_EQ(at_end->line, kPageLines - 1);
  EXPECT_EQ(at_end->column, kColumns);

  editor_.ScrollTo(editor_.FirstVisibleLine() - 1);
  ASSERT_TRUE(editor_.CaretOnPage().has_value()) << "the line the page's bottom cuts";
  EXPECT_EQ(editor_.CaretOnPage()->line, kPageLines);
  editor_.ScrollTo(editor_.FirstVisibleLine() - 1);
  EXPECT_FALSE(editor_.CaretOnPage().has_value()) << "below the page";
  editor_.SetSelection(0, 0);
  editor_.ScrollTo(1);
  EXPECT_FALSE(editor_.CaretOnPage().has_value()) << "above the page";
}

}  // namespace
}  // namespace relay::testing
