// The console's bounded history: the oldest text goes, the newest never, and
// the caret, the selection and the operator's view stay on their text.

#include <gtest/gtest.h>

#include <string>

#include "tests/console/editor_test_support.h"

namespace relay::testing {
namespace {

using console::Editor;

constexpr std::int64_t kLimit = 2000;
constexpr std::int64_t kSlack = kLimit / 32;  // what the text may grow past the limit

// Numbered words and the odd line break, so that every cut is recognisable
// and lines both wrap and end hard.
std::string NumberedLog(int words) {
  std::string log;
  for (int i = 0; i < words; ++i) log += "w" + std::to_string(i) + (i % 37 == 36 ? "\r\n" : " ");
  return log;
}

class EditorHistoryTest : public EditorTest {
 protected:
  EditorHistoryTest() { editor_.SetHistoryLimit(kLimit); }

  // The text a console shows for `bytes` received from the start.
  static std::string Shown(const std::string& bytes) {
    Editor whole;
    Receive(whole, bytes);
    return Text(whole);
  }
};

TEST_F(EditorHistoryTest, KeepsTheNewestTextWholeAndCutsAtALineStart) {
  const std::string log = NumberedLog(3000);
  Receive(editor_, log);
  const std::string all = Shown(log);
  const std::string kept = Text(editor_);
  EXPECT_LE(editor_.Size(), kLimit + kSlack);
  EXPECT_GE(editor_.Size(), kLimit - kColumns);
  EXPECT_TRUE(all.ends_with(kept));  // nothing from the tail lost or reordered
  EXPECT_EQ(editor_.DroppedCount() + editor_.Size(), static_cast<std::int64_t>(all.size()));
  EXPECT_EQ(editor_.Caret(), editor_.Size());

  // The lines left wrap as a console holding only them would wrap them.
  Editor fresh;
  fresh.SetColumns(kColumns);
  Echo(fresh, kGreen, kept);
  ASSERT_EQ(fresh.Layout().LineCount(), editor_.Layout().LineCount());
  for (std::int64_t line = 0; line < fresh.Layout().LineCount(); ++line)
    ASSERT_EQ(LineText(fresh, line), LineText(editor_, line)) << "line " << line;
}

// The cut is made once the text is past the limit by more than the slack,
// and not before.
TEST_F(EditorHistoryTest, TheCutComesOnlyPastTheSlack) {
  Echo(editor_, kGreen, std::string(kLimit + kSlack, 'x'));
  EXPECT_EQ(editor_.Size(), kLimit + kSlack);
  EXPECT_EQ(editor_.DroppedCount(), 0);
  Echo(editor_, kGreen, "y");
  EXPECT_LE(editor_.Size(), kLimit);
  EXPECT_GE(editor_.Size(), kLimit - kColumns);
  EXPECT_EQ(editor_.DroppedCount() + editor_.Size(), kLimit + kSlack + 1);
  EXPECT_TRUE(Text(editor_).ends_with("xy"));
}

// Each cut takes the fewest whole lines that bring the text within the
// limit: it leaves at most the limit, and more than the limit less one
// line. Limits of every remainder in a line, so that the excess falls at
// the start of a line, just past it and just before the next.
TEST_F(EditorHistoryTest, EachCutLeavesAtMostTheLimitAndMoreThanOneLineLess) {
  for (const std::int64_t limit : {64, 100, 1000, 2000, 2017, 2030, 4099}) {
    SCOPED_TRACE(limit);
    Editor editor;
    editor.SetColumns(kColumns);  // a flood with no line break: every line is full
    editor.SetHistoryLimit(limit);
    int cuts = 0;
    for (std::int64_t sent = 0; sent < 4 * limit; sent += 5) {
      const std::int64_t dropped = editor.DroppedCount();
      Echo(editor, kGreen, "abcde");
      if (editor.DroppedCount() == dropped) continue;
      ++cuts;
      EXPECT_LE(editor.Size(), limit) << "after " << sent + 5;
      EXPECT_GT(editor.Size(), limit - kColumns) << "after " << sent + 5;
    }
    EXPECT_GE(cuts, 2);
  }
}

// Whole lines go from the front and the newest stays, whatever its colour.
TEST_F(EditorHistoryTest, TheHistoryKeepsTheNewestWholeLinesWithinItsLimit) {
  std::string last_line;
  for (int i = 0; i < 1000; ++i) {
    last_line = "line " + std::to_string(10000 + i) + "\n";
    Echo(editor_, i % 2 == 0 ? kGreen : kPurple, last_line);
    if (i % 50 == 0) editor_.Layout();
  }
  const std::string text = Text(editor_);
  EXPECT_LE(editor_.Size(), kLimit + kSlack);
  EXPECT_GE(editor_.Size(), kLimit / 2);
  EXPECT_EQ(text.substr(0, 5), "line ");
  EXPECT_TRUE(text.ends_with(last_line));
}

TEST_F(EditorHistoryTest, SelectionOnKeptTextStaysOnItAndOnCutTextShrinks) {
  Receive(editor_, NumberedLog(300));
  const std::int64_t end = editor_.Caret();
  editor_.SetSelection(end - 3, end - 10);
  const std::string selected = SelectedText(editor_);
  ASSERT_EQ(selected.size(), 7u);
  editor_.SetHistoryLimit(end / 2);  // drops the oldest half
  EXPECT_EQ(SelectedText(editor_), selected);

  editor_.SetSelection(0, editor_.Size());
  const std::string before = Text(editor_);
  editor_.SetHistoryLimit(editor_.Size() / 2);
  // The part of the selection that went is gone from it; the rest stays.
  EXPECT_EQ(SelectedText(editor_), Text(editor_));
  EXPECT_TRUE(before.ends_with(SelectedText(editor_)));
}

TEST_F(EditorHistoryTest, TypingAfterACutLandsAtTheCaret) {
  Receive(editor_, NumberedLog(400));
  const std::int64_t end = editor_.Caret();
  editor_.SetSelection(end - 4, end - 4);
  const std::string tail = Text(editor_).substr(Text(editor_).size() - 4);
  editor_.SetHistoryLimit(end / 2);
  editor_.Echo("<>");
  EXPECT_TRUE(Text(editor_).ends_with("<>" + tail));
}

// An operator reading further up keeps the same text in sight while the
// oldest lines go, and the console still does not follow the caret.
TEST_F(EditorHistoryTest, AnOperatorReadingFurtherUpKeepsTheSameTextInSight) {
  Receive(editor_, NumberedLog(500));
  editor_.SettleView();
  editor_.ScrollTo(editor_.LastFirstLine() / 2 + 5);
  const std::string top = LineText(editor_, editor_.FirstVisibleLine());
  const std::int64_t dropped = editor_.DroppedCount();
  Receive(editor_, NumberedLog(80));  // enough to make the oldest text go
  ASSERT_GT(editor_.DroppedCount(), dropped);
  editor_.SettleView();
  EXPECT_EQ(LineText(editor_, editor_.FirstVisibleLine()), top);
}

// The default bound holds for a flood twice its size with no line break.
TEST(EditorHistoryBoundTest, AFloodKeepsTheDefaultBound) {
  Editor editor;
  editor.SetColumns(16);
  const std::string chunk(64 * 1024, 'U');
  for (std::int64_t sent = 0; sent < 2 * Editor::kHistoryLimit; sent += chunk.size())
    Echo(editor, kGreen, chunk);
  EXPECT_LE(editor.Size(), Editor::kHistoryLimit + Editor::kHistoryLimit / 32);
  EXPECT_GE(editor.Size(), Editor::kHistoryLimit - 16);
  EXPECT_EQ(editor.DroppedCount() + editor.Size(), 2 * Editor::kHistoryLimit);
}

}  // namespace
}  // namespace relay::testing
