// The operator's editing: keys, clipboard and mouse.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScrollBar>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "tests/window/qt/console/console_test_support.h"

namespace {

using relay::testing::ConsoleView;
using relay::testing::Echo;
using relay::testing::kGreen;
using Runs = std::vector<std::pair<QString, QRgb>>;

// Drives a shown console with simulated keys, clipboard and mouse, then reads back its text,
// colours, selection and caret. Tests seed the text with Echo, which sets the insertion colour and
// inserts at the caret, so the caret stands after the seed until a test moves it. Positions count
// characters from the start of the text, a line break being one. gtest builds a new fixture for
// each test, so text and caret never carry over, but the clipboard belongs to the whole
// application.
class ConsoleEditingTest : public ::testing::Test {
 protected:
  ConsoleEditingTest() {
    view_.resize(209, 193);
    view_.show();
    view_.setFocus();
  }
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(&view_, key, modifiers);
  }
  ConsoleView view_;
};

// Free rather than a fixture member, because the key lambdas in the table capture nothing and get
// only the view.
void Press(ConsoleView& view, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::keyClick(&view, key, modifiers);
}

// One row: text is echoed, the caret put at caret, keys run, then the text and caret compared with
// result and caret_after.
struct KeyCase {
  const char* name;
  const char* text;
  int caret;
  std::function<void(ConsoleView&)> keys;
  QString result;
  int caret_after;
};

TEST_F(ConsoleEditingTest, KeysEditAtTheCaret) {
  const std::vector<KeyCase> cases = {
      {"typing at the end", "ab", 2, [](ConsoleView& v) { QTest::keyClicks(&v, "hi"); }, "abhi", 4},
      {"typing after moving left", "abc", 3,
       [](ConsoleView& v) {
         // From 3, two steps left reach 1; Z goes in between a and b and leaves the caret at 2.
         Press(v, Qt::Key_Left);
         Press(v, Qt::Key_Left);
         QTest::keyClicks(&v, "Z");
       },
       "aZbc", 2},
      {"backspace", "abc", 3, [](ConsoleView& v) { Press(v, Qt::Key_Backspace); }, "ab", 2},
      {"backspace at the start does nothing", "abc", 0,
       [](ConsoleView& v) { Press(v, Qt::Key_Backspace); }, "abc", 0},
      {"delete", "abc", 0, [](ConsoleView& v) { Press(v, Qt::Key_Delete); }, "bc", 0},
      {"shift right selects, typing replaces", "abcd", 0,
       [](ConsoleView& v) {
         // The two shifted steps select "ab", which X replaces, so the caret ends at 1 and not at
         // 3.
         Press(v, Qt::Key_Right, Qt::ShiftModifier);
         Press(v, Qt::Key_Right, Qt::ShiftModifier);
         QTest::keyClicks(&v, "X");
       },
       "Xcd", 1},
      {"select all then delete empties", "abcd", 2,
       [](ConsoleView& v) {
         Press(v, Qt::Key_A, Qt::ControlModifier);
         Press(v, Qt::Key_Delete);
       },
       "", 0},
      {"home then typing", "abc", 3,
       [](ConsoleView& v) {
         Press(v, Qt::Key_Home);
         QTest::keyClicks(&v, "Z");
       },
       "Zabc", 1},
      {"ctrl+end after ctrl+home", "abc", 1,
       [](ConsoleView& v) {
         Press(v, Qt::Key_Home, Qt::ControlModifier);
         Press(v, Qt::Key_End, Qt::ControlModifier);
       },
       "abc", 3},
      {"enter breaks the line", "ab", 1, [](ConsoleView& v) { Press(v, Qt::Key_Return); }, "a\nb",
       2},
      {"down then up keeps the column", "abc\ndef\nghi", 1,
       [](ConsoleView& v) {
         // The caret goes 1, 5, 9 and back to 5: each line takes four positions with its break, so
         // column 1 of "def" is 5.
         Press(v, Qt::Key_Down);
         Press(v, Qt::Key_Down);
         Press(v, Qt::Key_Up);
       },
       "abc\ndef\nghi", 5},
      {"end of a hard line stops before the break", "abc\ndef", 0,
       [](ConsoleView& v) { Press(v, Qt::Key_End); }, "abc\ndef", 3},
  };
  for (const KeyCase& c : cases) {
    // The rows share one view, so each starts by emptying it. The caret is placed after the echo,
    // since inserting moves it.
    view_.Clear();
    Echo(view_, relay::ConsoleReceived, c.text);
    view_.SetCaretPosition(c.caret);
    c.keys(view_);
    EXPECT_EQ(view_.PlainText(), c.result) << c.name;
    EXPECT_EQ(view_.CaretPosition(), c.caret_after) << c.name;
  }
}

// The operator moves the caret with the keys; the next received byte lands there.
TEST_F(ConsoleEditingTest, ByteLandsWhereTheKeysLeftTheCaret) {
  Echo(view_, relay::ConsoleSent, "#R01");
  // The echo left the caret at 4; Home and one step right bring it to 1, so the byte splits the
  // purple run in two.
  Press(view_, Qt::Key_Home);
  Press(view_, Qt::Key_Right);
  Echo(view_, relay::ConsoleReceived, "@");
  EXPECT_EQ(view_.PlainText(), "#@R01");
  EXPECT_EQ(
      view_.Runs(),
      (Runs{{"#", relay::testing::kPurple}, {"@", kGreen}, {"R01", relay::testing::kPurple}}));
}

TEST_F(ConsoleEditingTest, TypedTextTakesTheInsertionColour) {
  Echo(view_, relay::ConsoleSent, "#TST");
  // Changes the colour without inserting anything, so the typed letters can be green only by
  // taking the insertion colour, not that of the purple text before them.
  view_.SetInsertColour(relay::ConsoleReceived);
  QTest::keyClicks(&view_, "ok");
  EXPECT_EQ(view_.Runs(), (Runs{{"#TST", relay::testing::kPurple}, {"ok", kGreen}}));
}

// On a wrapped line End stays on that line: typing then lands before the wrap.
TEST_F(ConsoleEditingTest, EndOfAWrappedLineStaysOnIt) {
  const int columns = view_.Columns();
  Echo(view_, relay::ConsoleReceived, std::string(static_cast<std::size_t>(2 * columns), 'x'));
  view_.SetCaretPosition(0);
  Press(view_, Qt::Key_End);
  EXPECT_EQ(view_.CaretPosition(), columns);
  Press(view_, Qt::Key_Home);
  EXPECT_EQ(view_.CaretPosition(), 0) << "Home from the end of line 0 goes to its start";
  Press(view_, Qt::Key_Down);
  Press(view_, Qt::Key_End);
  EXPECT_EQ(view_.CaretPosition(), 2 * columns);
}

TEST_F(ConsoleEditingTest, ClipboardCopiesCutsAndPastesPlainText) {
  Echo(view_, relay::ConsoleReceived, "abcdef");
  // The end is exclusive: 1 to 4 covers "bcd". Copying must keep the selection, as the cut that
  // follows works on the same range.
  view_.SetSelection(1, 4);
  Key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "bcd");
  Key(Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(view_.PlainText(), "aef");
  // The pasted CR LF becomes a single break, so three characters go in at 1 and the caret ends at
  // 4.
  QGuiApplication::clipboard()->setText("x\r\ny");
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(view_.PlainText(), "ax\nyef");
  EXPECT_EQ(view_.CaretPosition(), 4);
}

TEST_F(ConsoleEditingTest, MouseClickPlacesTheCaretAndDragSelects) {
  Echo(view_, relay::ConsoleReceived, "abcdefgh");
  const QFontMetricsF metrics(view_.font());
  // Gives the left edge of a column's cell, half way down the first line; the text starts 2 pixels
  // in.
  auto at = [&](int column) {
    return QPoint(qRound(2 + column * metrics.horizontalAdvance('M')),
                  qRound(metrics.lineSpacing() / 2));
  };
  QTest::mouseClick(view_.viewport(), Qt::LeftButton, {}, at(2));
  EXPECT_EQ(view_.CaretPosition(), 2);
  QTest::mousePress(view_.viewport(), Qt::LeftButton, {}, at(1));
  QTest::mouseMove(view_.viewport(), at(5));
  QTest::mouseRelease(view_.viewport(), Qt::LeftButton, {}, at(5));
  EXPECT_EQ(view_.SelectedText(), "bcde");
}

TEST_F(ConsoleEditingTest, PageDownScrollsALongLog) {
  Echo(view_, relay::ConsoleReceived, std::string(3000, 'x'));
  // The echo leaves the caret at the end, where there is nothing further down to page to.
  Key(Qt::Key_Home, Qt::ControlModifier);
  const int top = view_.verticalScrollBar()->value();
  Key(Qt::Key_PageDown);
  Key(Qt::Key_PageDown);
  EXPECT_GT(view_.verticalScrollBar()->value(), top);
  EXPECT_GT(view_.CaretPosition(), 0);
}

}  // namespace
