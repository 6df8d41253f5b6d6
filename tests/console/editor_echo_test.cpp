// The echo: where text lands, in which colour, how it wraps, and emptying.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/console/editor_test_support.h"

namespace relay::testing {
namespace {

// Checks the editor behind the console: what an echo does to the text, the colour runs, the caret
// and the wrapped lines. Tests feed it with Echo or EchoEach, then read it back through Text,
// Runs, Caret and Layout. Echoed text may still be waiting to be laid out, so some tests mix
// laid-out and waiting text to show that edits and Clear take account of both.
TEST_F(EditorTest, StartsEmptyOnOneLine) {
  EXPECT_EQ(Text(editor_), "");
  EXPECT_TRUE(Runs(editor_).empty());
  EXPECT_EQ(editor_.Caret(), 0);
  EXPECT_EQ(editor_.Layout().LineCount(), 1);
  EXPECT_EQ(editor_.Layout().Columns(), kColumns);
}

TEST_F(EditorTest, CommandThenReplyAreBackToBackRuns) {
  Echo(editor_, kPurple, "#R01");
  EchoEach(editor_, kGreen, "@R01");
  Echo(editor_, kPurple, "#TST");
  EXPECT_EQ(Text(editor_), "#R01@R01#TST");
  EXPECT_EQ(Runs(editor_), (TextRuns{{"#R01", kPurple}, {"@R01", kGreen}, {"#TST", kPurple}}));
}

TEST_F(EditorTest, EchoReplacesTheSelection) {
  Echo(editor_, kPurple, "#TST");
  // The anchor is 3 and the caret 1, a backwards selection. Cells 1 and 2, "TS", go, and the caret
  // ends after the one cell put in.
  editor_.SetSelection(3, 1);
  Echo(editor_, kGreen, "x");
  EXPECT_EQ(Text(editor_), "#xT");
  EXPECT_EQ(Runs(editor_), (TextRuns{{"#", kPurple}, {"x", kGreen}, {"T", kPurple}}));
  EXPECT_EQ(editor_.Caret(), 2);
}

TEST_F(EditorTest, AnEchoReplacesTheSelectionAndKeepsLineBreaksAndAccents) {
  Echo(editor_, kGreen, "ABCDEF\nRelé");
  // Takes out "BC" from the middle of a green run. What follows stays a single run, since a line
  // break inside it does not divide it.
  editor_.SetSelection(1, 3);
  Echo(editor_, kPurple, "x");
  EXPECT_EQ(Runs(editor_), (TextRuns{{"A", kGreen}, {"x", kPurple}, {"DEF\nRelé", kGreen}}));
}

TEST_F(EditorTest, BytesLandWhereTheOperatorLeftTheCaret) {
  Echo(editor_, kPurple, "abcdef");
  editor_.SetSelection(2, 2);
  EchoEach(editor_, kGreen, "XY");
  EXPECT_EQ(Text(editor_), "abXYcdef");
  EXPECT_EQ(editor_.Caret(), 4);
  EXPECT_EQ(Runs(editor_), (TextRuns{{"ab", kPurple}, {"XY", kGreen}, {"cdef", kPurple}}));
}

// Echoes not laid out yet still count where the operator puts the caret.
TEST_F(EditorTest, EchoesGoInAtTheCaretWhateverWaitsToBeLaidOut) {
  Echo(editor_, kPurple, "#TST");
  Echo(editor_, kGreen, "@");
  Echo(editor_, kGreen, "TX0");
  editor_.SetSelection(1, 1);
  Echo(editor_, kPurple, "R01");
  // The purple insertion at 1 falls inside "#TST" and joins it, and the two green echoes join as
  // well, so four echoes leave two runs.
  EXPECT_EQ(Runs(editor_), (TextRuns{{"#R01TST", kPurple}, {"@TX0", kGreen}}));
}

TEST_F(EditorTest, ClearEmptiesEverythingAndEchoGoesOn) {
  Echo(editor_, kPurple, "#TX1");
  EchoEach(editor_, kGreen, std::string(500, 'z'));
  // Lays out the first 504 cells, so that Clear meets both laid-out text and the seven waiting
  // cells. Were the waiting ones kept, they would turn up at the next layout.
  editor_.Layout();
  Echo(editor_, kGreen, "waiting");  // not laid out yet
  editor_.Clear();
  EXPECT_EQ(Text(editor_), "");
  EXPECT_TRUE(Runs(editor_).empty());
  EXPECT_EQ(editor_.Size(), 0);
  EXPECT_EQ(editor_.Caret(), 0);
  EXPECT_EQ(editor_.Layout().LineCount(), 1);
  EXPECT_EQ(editor_.FirstVisibleLine(), 0);
  Echo(editor_, kGreen, "@");
  EXPECT_EQ(Runs(editor_), (TextRuns{{"@", kGreen}}));
}

struct MappingCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  std::string shown;
  int visual_lines;
};

TEST_F(EditorTest, ReceivedBytesShowAsTheirText) {
  const std::vector<MappingCase> cases = {
      {"Latin-1 letter", {'R', 'e', 'l', 0xE9}, "Rel\u00E9", 1},
      {"euro sign from 0x80", {0x80}, "\u20AC", 1},
      {"CR LF is one line break", {'a', 0x0D, 0x0A, 'b'}, "a\nb", 2},
      {"lone CR and lone LF break too", {'a', 0x0D, 'b', 0x0A, 'c'}, "a\nb\nc", 3},
      {"zero byte adds nothing", {'a', 0x00, 'b'}, "ab", 1},
      {"control byte shows a placeholder", {0x01}, "\u2401", 1},
  };
  for (const MappingCase& c : cases) {
    editor_.Clear();
    // Rows must not share a stream: what a byte gives can depend on the one before, as with an LF
    // after a CR.
    relay::ReceivedTextStream stream;
    for (std::uint8_t byte : c.bytes) Echo(editor_, kGreen, stream.Next(byte));
    EXPECT_EQ(Text(editor_), c.shown) << c.name;
    EXPECT_EQ(Runs(editor_), (TextRuns{{c.shown, kGreen}})) << c.name;
    EXPECT_EQ(editor_.Layout().LineCount(), c.visual_lines) << c.name;
  }
}

// A window that draws unreadable bytes legibly finds the byte in the cell of
// its placeholder, and in no other.
TEST_F(EditorTest, APlaceholderKeepsItsReceivedByte) {
  Receive(editor_, "a\x01\x7F\x81\x8D");
  editor_.Echo("\u2402");  // a placeholder's character typed, not received
  // Ordinary and typed characters carry 0. Both 0x81 and 0x8D show as U+FFFD, so the stored byte
  // is all that tells them apart.
  const std::vector<std::uint8_t> bytes = {0, 0x01, 0x7F, 0x81, 0x8D, 0};
  // Stops the test on a wrong size, before the loop asks for cells that may not exist.
  ASSERT_EQ(editor_.Size(), static_cast<std::int64_t>(bytes.size()));
  for (std::size_t i = 0; i < bytes.size(); ++i)
    EXPECT_EQ(editor_.Cells().At(static_cast<std::int64_t>(i)).byte, bytes[i]) << "cell " << i;
  EXPECT_EQ(Text(editor_), "a\u2401\u2421\uFFFD\uFFFD\u2402");
}

TEST_F(EditorTest, UnbrokenRunWrapsEveryFullLine) {
  // The lengths sit on both sides of a full line: 3 * kColumns takes three lines, and one cell
  // more takes a fourth.
  for (int length : {1, kColumns, kColumns + 1, 3 * kColumns, 3 * kColumns + 1, 100}) {
    editor_.Clear();
    EchoEach(editor_, kGreen, std::string(static_cast<std::size_t>(length), 'x'));
    EXPECT_EQ(editor_.Layout().LineCount(), (length + kColumns - 1) / kColumns) << length;
  }
}

TEST_F(EditorTest, WordThatDoesNotFitMovesToTheNextLine) {
  const std::string first(static_cast<std::size_t>(kColumns - 3), 'a');
  EchoEach(editor_, kGreen, first + " bbbbb");
  ASSERT_EQ(editor_.Layout().LineCount(), 2);
  EXPECT_EQ(LineText(editor_, 0), first + " ");
  EXPECT_EQ(LineText(editor_, 1), "bbbbb");
}

// A line shows its cells but its line break, and the part of the selection
// that lies on it.
TEST_F(EditorTest, ALineShowsItsCellsAndItsPartOfTheSelection) {
  Echo(editor_, kGreen, "abc\ndefgh");
  // Covers "c", the break at 3, "d" and "e". On the first line the part ends at 3, without the
  // break; on the second, which starts at 4, positions 4 to 6 become 0 to 2, counted from the
  // line's start.
  editor_.SetSelection(2, 6);
  const console::LineCells first = editor_.Line(0);
  EXPECT_EQ(first.start, 0);
  EXPECT_EQ(first.shown, 3);
  EXPECT_EQ(first.selected_from, 2);
  EXPECT_EQ(first.selected_to, 3);
  const console::LineCells second = editor_.Line(1);
  EXPECT_EQ(second.start, 4);
  EXPECT_EQ(second.shown, 5);
  EXPECT_EQ(second.selected_from, 0);
  EXPECT_EQ(second.selected_to, 2);
}

}  // namespace
}  // namespace relay::testing
