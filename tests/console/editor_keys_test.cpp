// The operator's keys and typing: editing at the caret, moving by characters,
// words, lines and pages, and selecting with shift.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/console/editor_test_support.h"

namespace relay::testing {
namespace {

using console::Editor;
using console::Key;
using console::Modifiers;

// Runs the operator's keys and typing against an editor and checks the text, the caret and the
// selection they leave. Most tests echo a text, which leaves the caret at its end, set the caret
// or a selection, press keys and read the result. Many cases turn on state that the caret's
// position alone does not give: the selection's other end, the column kept through vertical moves,
// and which of two wrapped lines the caret belongs to.
constexpr Modifiers kShift{.shift = true};
constexpr Modifiers kCtrl{.ctrl = true};
constexpr Modifiers kCtrlShift{.shift = true, .ctrl = true};

void Press(Editor& editor, Key key, Modifiers modifiers = {}) { editor.Press(key, modifiers); }

// One row: a text with the caret set in it, the input, and the text and caret expected afterwards.
// The input is a function because rows mix presses, typing and selecting.
struct KeyCase {
  const char* name;
  const char* text;
  int caret;
  std::function<void(Editor&)> keys;
  std::string result;
  int caret_after;
};

TEST_F(EditorTest, KeysEditAtTheCaret) {
  const std::vector<KeyCase> cases = {
      {"typing at the end", "ab", 2, [](Editor& e) { e.Type(U"hi"); }, "abhi", 4},
      {"typing after moving left", "abc", 3,
       [](Editor& e) {
         Press(e, Key::kLeft);
         Press(e, Key::kLeft);
         e.Type(U"Z");
       },
       "aZbc", 2},
      {"right moves on, and stops at the end", "ab", 1,
       [](Editor& e) {
         Press(e, Key::kRight);
         Press(e, Key::kRight);
       },
       "ab", 2},
      {"left stops at the start", "ab", 0, [](Editor& e) { Press(e, Key::kLeft); }, "ab", 0},
      {"backspace", "abc", 3, [](Editor& e) { Press(e, Key::kBackspace); }, "ab", 2},
      {"backspace at the start does nothing", "abc", 0,
       [](Editor& e) { Press(e, Key::kBackspace); }, "abc", 0},
      {"delete", "abc", 0, [](Editor& e) { Press(e, Key::kDelete); }, "bc", 0},
      {"delete at the end does nothing", "abc", 3, [](Editor& e) { Press(e, Key::kDelete); }, "abc",
       3},
      {"shift right selects, typing replaces", "abcd", 0,
       [](Editor& e) {
         Press(e, Key::kRight, kShift);
         Press(e, Key::kRight, kShift);
         e.Type(U"X");
       },
       "Xcd", 1},
      {"backspace takes the selection, not a character more", "abcd", 1,
       [](Editor& e) {
         // Selects "b" from 1 to 2. Backspace then removes that and stops; taking one character
         // more would leave "cd".
         Press(e, Key::kRight, kShift);
         Press(e, Key::kBackspace);
       },
       "acd", 1},
      {"select all then delete empties", "abcd", 2,
       [](Editor& e) {
         e.SelectAll();
         Press(e, Key::kDelete);
       },
       "", 0},
      {"home then typing", "abc", 3,
       [](Editor& e) {
         Press(e, Key::kHome);
         e.Type(U"Z");
       },
       "Zabc", 1},
      {"ctrl+end after ctrl+home", "abc", 1,
       [](Editor& e) {
         Press(e, Key::kHome, kCtrl);
         Press(e, Key::kEnd, kCtrl);
       },
       "abc", 3},
      {"ctrl+home goes to the text's start", "ab\ncd", 4,
       [](Editor& e) { Press(e, Key::kHome, kCtrl); }, "ab\ncd", 0},
      {"a typed line break", "ab", 1, [](Editor& e) { e.Type(U"\n"); }, "a\nb", 2},
      {"CR LF and a lone CR type one line break each", "", 0,
       [](Editor& e) { e.Type(U"x\r\ny\rz"); }, "x\ny\nz", 5},
      {"down then up keeps the column", "abc\ndef\nghi", 1,
       [](Editor& e) {
         // From 1 the caret goes to 5, then 9, then back to 5: column 1 on lines that start at 0,
         // 4 and 8.
         Press(e, Key::kDown);
         Press(e, Key::kDown);
         Press(e, Key::kUp);
       },
       "abc\ndef\nghi", 5},
      {"down into a shorter line, then on, keeps the column", "abcd\nx\nefgh", 3,
       [](Editor& e) {
         // The caret starts in column 3. Line "x" has room for column 1 at most, so the first
         // press lands at 6, before the break; the second returns to column 3 on the line that
         // starts at 7, giving 10. The wanted column has to be kept apart from the actual one.
         Press(e, Key::kDown);
         Press(e, Key::kDown);
       },
       "abcd\nx\nefgh", 10},
      {"end of a hard line stops before the break", "abc\ndef", 0,
       [](Editor& e) { Press(e, Key::kEnd); }, "abc\ndef", 3},
      {"up on the first line stays", "abc", 2, [](Editor& e) { Press(e, Key::kUp); }, "abc", 2},
      {"down on the last line stays", "abc", 1, [](Editor& e) { Press(e, Key::kDown); }, "abc", 1},
  };
  for (const KeyCase& c : cases) {
    editor_.Clear();
    Echo(editor_, kGreen, c.text);
    // Needed because the echo leaves the caret at the text's end. Equal ends make a bare caret
    // with nothing selected.
    editor_.SetSelection(c.caret, c.caret);
    c.keys(editor_);
    EXPECT_EQ(Text(editor_), c.result) << c.name;
    EXPECT_EQ(editor_.Caret(), c.caret_after) << c.name;
  }
}

// What is typed takes the insertion colour, as in a rich edit.
TEST_F(EditorTest, TheOperatorTypesDeletesAndMovesWithTheKeys) {
  Echo(editor_, kGreen, "ABC\nDEF");
  // Home goes to 4, the start of the second line. Typing "x" and deleting "D" gives "xEF", and End
  // with Backspace gives "xE" with the caret in column 2. Up then lands at 2 in "ABC", which is
  // where the purple text goes in.
  Press(editor_, Key::kHome);
  editor_.Type(U"x");
  Press(editor_, Key::kDelete);
  Press(editor_, Key::kEnd);
  Press(editor_, Key::kBackspace);
  Press(editor_, Key::kUp);
  editor_.SetInsertColour(kPurple);
  editor_.Type(U"!");
  // A typed CR is stored as a line break and takes the insertion colour like any character, so it
  // belongs to the purple run.
  editor_.Type(U"\r");
  EXPECT_EQ(Text(editor_), "AB!\nC\nxE");
  EXPECT_EQ(Runs(editor_), (TextRuns{{"AB", kGreen}, {"!\n", kPurple}, {"C\nxE", kGreen}}));
}

// The operator moves the caret with the keys; the next received byte lands there.
TEST_F(EditorTest, ByteLandsWhereTheKeysLeftTheCaret) {
  Echo(editor_, kPurple, "#R01");
  Press(editor_, Key::kHome);
  Press(editor_, Key::kRight);
  Echo(editor_, kGreen, "@");
  EXPECT_EQ(Text(editor_), "#@R01");
  EXPECT_EQ(Runs(editor_), (TextRuns{{"#", kPurple}, {"@", kGreen}, {"R01", kPurple}}));
}

TEST_F(EditorTest, NothingTypedChangesNothing) {
  Echo(editor_, kGreen, "abcdef");
  editor_.SetSelection(1, 4);
  // Typing normally replaces the selection, so empty input has to be caught before that, or it
  // would erase "bcd".
  editor_.Type(U"");
  EXPECT_EQ(Text(editor_), "abcdef");
  EXPECT_EQ(SelectedText(editor_), "bcd");
}

TEST_F(EditorTest, CuttingErasesTheSelection) {
  Echo(editor_, kGreen, "abcdef");
  editor_.SetSelection(1, 4);
  editor_.EraseSelection();
  EXPECT_EQ(Text(editor_), "aef");
  EXPECT_EQ(editor_.Caret(), 1);
  EXPECT_FALSE(editor_.HasSelection());
}

// Left and right without shift end a selection at its start or its end.
TEST_F(EditorTest, ArrowsFromASelectionGoToItsEnds) {
  Echo(editor_, kGreen, "abcdef");
  // The caret is at 1 and the anchor at 4. Right goes to the selection's end at 4, not to 2, one
  // step on from the caret.
  editor_.SetSelection(4, 1);
  Press(editor_, Key::kRight);
  EXPECT_EQ(editor_.Caret(), 4);
  EXPECT_FALSE(editor_.HasSelection());
  // Now the caret is at the far end, 4, and Left goes to the start at 1 instead of stepping back
  // to 3.
  editor_.SetSelection(1, 4);
  Press(editor_, Key::kLeft);
  EXPECT_EQ(editor_.Caret(), 1);
  EXPECT_FALSE(editor_.HasSelection());
}

// On a wrapped line End stays on that line: typing then lands before the wrap.
TEST_F(EditorTest, EndOfAWrappedLineStaysOnIt) {
  Echo(editor_, kGreen, std::string(2 * kColumns, 'x'));
  editor_.SetSelection(0, 0);
  Press(editor_, Key::kEnd);
  EXPECT_EQ(editor_.Caret(), kColumns);
  EXPECT_EQ(editor_.CaretLine(), 0);
  EXPECT_EQ(editor_.CaretColumn(), kColumns);
  Press(editor_, Key::kHome);
  EXPECT_EQ(editor_.Caret(), 0) << "Home from the end of line 0 goes to its start";
  Press(editor_, Key::kDown);
  Press(editor_, Key::kEnd);
  EXPECT_EQ(editor_.Caret(), 2 * kColumns);
}

// One row: the key is pressed once for each entry in `carets`, so the list sets the number of
// presses as well as the expected stops.
struct JumpCase {
  const char* name;
  const char* text;
  int caret;
  Key key;
  Modifiers modifiers;
  std::vector<int> carets;  // after each press
  std::string selected;     // after the last
};

TEST_F(EditorTest, CtrlArrowsGoByWords) {
  const std::vector<JumpCase> cases = {
      {"right to each next word's start, then the end",
       "abc def  ghi",
       0,
       Key::kRight,
       kCtrl,
       {4, 9, 12, 12},
       ""},
      {"left to each word's start, then the text's",
       "abc def  ghi",
       12,
       Key::kLeft,
       kCtrl,
       {9, 4, 0, 0},
       ""},
      {"left from inside a word goes to its start", "abc def", 6, Key::kLeft, kCtrl, {4}, ""},
      {"line breaks and tabs part words", "ab\ncd\tef", 0, Key::kRight, kCtrl, {3, 6, 8}, ""},
      {"with shift the words are selected",
       "#TST @TS0",
       0,
       Key::kRight,
       kCtrlShift,
       {5, 9},
       "#TST @TS0"},
      {"with shift leftwards too", "#TST @TS0", 9, Key::kLeft, kCtrlShift, {5}, "@TS0"},
  };
  for (const JumpCase& c : cases) {
    editor_.Clear();
    Echo(editor_, kGreen, c.text);
    editor_.SetSelection(c.caret, c.caret);
    for (std::size_t i = 0; i < c.carets.size(); ++i) {
      // The caret carries over from press to press: in the first row 0 goes to 4, 9 and 12, and
      // the last press stays at 12.
      editor_.Press(c.key, c.modifiers);
      EXPECT_EQ(editor_.Caret(), c.carets[i]) << c.name << ", press " << i + 1;
    }
    EXPECT_EQ(SelectedText(editor_), c.selected) << c.name;
  }
}

TEST_F(EditorTest, CtrlArrowFromASelectionGoesFromTheCaret) {
  Echo(editor_, kGreen, "abc def ghi");
  // The caret is the second argument, 5, inside "def". From there the next word starts at 8; from
  // the selection's start it would be 4.
  editor_.SetSelection(0, 5);
  Press(editor_, Key::kRight, kCtrl);
  EXPECT_EQ(editor_.Caret(), 8);
  EXPECT_EQ(SelectedText(editor_), "");
}

// A page is what the window says it is; the column is kept from page to page.
TEST_F(EditorTest, PageKeysMoveByAPageAndStopAtTheEnds) {
  for (int i = 0; i < 30; ++i) Echo(editor_, kGreen, "line " + std::to_string(10 + i) + "\n");
  editor_.SetSelection(2, 2);
  Press(editor_, Key::kPageDown);
  EXPECT_EQ(editor_.CaretLine(), kPageLines);
  EXPECT_EQ(editor_.CaretColumn(), 2);
  Press(editor_, Key::kPageDown, kShift);
  EXPECT_EQ(editor_.CaretLine(), 2 * kPageLines);
  EXPECT_EQ(SelectedText(editor_),
            "ne 18\nline 19\nline 20\nline 21\nline 22\nline 23\nline 24\nline 25\nli");
  Press(editor_, Key::kPageUp);
  EXPECT_EQ(editor_.CaretLine(), kPageLines);
  EXPECT_EQ(editor_.CaretColumn(), 2);
  Press(editor_, Key::kPageUp);
  Press(editor_, Key::kPageUp);
  EXPECT_EQ(editor_.Caret(), 2) << "the first line, the column kept";
  for (int i = 0; i < 5; ++i) Press(editor_, Key::kPageDown);
  EXPECT_EQ(editor_.CaretLine(), 30) << "the empty last line";
}

}  // namespace
}  // namespace relay::testing
