// The pointer: a press places the caret, a drag selects, a double click takes
// a word; a spot off the text stands for the nearest place in it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/console/editor_test_support.h"

namespace relay::testing {
namespace {

using console::CellSpot;

TEST_F(EditorTest, APressPlacesTheCaretAndADragSelects) {
  Echo(editor_, kGreen, "abcdefgh");
  editor_.PointerPress({0, 2}, false);
  editor_.PointerRelease();
  EXPECT_EQ(editor_.Caret(), 2);
  EXPECT_FALSE(editor_.HasSelection());
  editor_.PointerPress({0, 1}, false);
  EXPECT_TRUE(editor_.PointerMove({0, 5}));
  editor_.PointerRelease();
  EXPECT_EQ(SelectedText(editor_), "bcde");
  EXPECT_FALSE(editor_.PointerMove({0, 7})) << "released: moving selects nothing";
  EXPECT_EQ(SelectedText(editor_), "bcde");
}

TEST_F(EditorTest, APressWithShiftExtendsTheSelection) {
  Echo(editor_, kGreen, "abcdefgh");
  editor_.SetSelection(2, 2);
  editor_.PointerPress({0, 6}, true);
  EXPECT_EQ(SelectedText(editor_), "cdef");
}

TEST_F(EditorTest, AMoveWithoutAPressSelectsNothing) {
  Echo(editor_, kGreen, "abcdefgh");
  EXPECT_FALSE(editor_.PointerMove({0, 3}));
  EXPECT_EQ(editor_.Caret(), 8);
}

TEST_F(EditorTest, ADoubleClickSelectsTheWord) {
  Echo(editor_, kGreen, "#TST @R01\tok");
  editor_.PointerDoubleClick({0, 7});
  EXPECT_EQ(SelectedText(editor_), "@R01");
  editor_.PointerDoubleClick({0, 11});
  EXPECT_EQ(SelectedText(editor_), "ok");
}

struct SpotCase {
  const char* name;
  CellSpot spot;
  int caret;
};

// "abc" ends hard, the next line wraps after a space, the last holds "yz".
TEST_F(EditorTest, ASpotOffTheTextStandsForTheNearestPlace) {
  const std::string wrapped = "wwwwwwwwwwwwwww ";  // a full line ending in a space
  Echo(editor_, kGreen, "abc\n" + wrapped + "yz");
  ASSERT_EQ(editor_.Layout().LineCount(), 3);
  const std::vector<SpotCase> cases = {
      {"above the first line", {-1, 1}, 1},
      {"left of the text", {1, -5}, 4},
      {"past a hard line's end: before its break", {0, 10}, 3},
      {"past a wrapped line's end: at that end", {1, 40}, 20},
      {"below the last line", {7, 1}, 21},
      {"past the last line's end", {2, 9}, 22},
  };
  for (const SpotCase& c : cases) {
    editor_.PointerPress(c.spot, false);
    editor_.PointerRelease();
    EXPECT_EQ(editor_.Caret(), c.caret) << c.name;
  }
  editor_.PointerPress({1, 40}, false);
  EXPECT_EQ(editor_.CaretLine(), 1) << "at the end of the wrapped line, not the next one's start";
}

}  // namespace
}  // namespace relay::testing
