// The console's context menu and its word-by-word movement.

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QTest>
#include <vector>

#include "tests/console/console_test_support.h"

namespace {

using relay::testing::ConsoleView;
using relay::testing::Echo;

// Drives a shown console view with synthetic Ctrl+arrow presses and right-clicks, then checks the
// caret, the selection, the menu's actions and the clipboard. Tests put text in with Echo, place
// the caret or a selection, send the input and read the view's state back. Presses go to the view
// itself, whereas the context-menu event goes to its viewport, where a real right-click on the
// text would arrive.
class ConsoleMenuTest : public ::testing::Test {
 protected:
  ConsoleMenuTest() {
    view_.resize(209, 193);
    view_.show();
    view_.setFocus();
  }
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(&view_, key, modifiers);
  }
  // A right-click in the middle of the console.
  QMenu* RightClick() {
    const QPoint at = view_.viewport()->rect().center();
    // The point is passed in viewport coordinates and again in global ones, as a menu is placed on
    // the screen. sendEvent delivers before it returns, so the event may live on the stack and the
    // menu can be read straight after.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view_.viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(view_.viewport(), &event);
    return view_.ContextMenu();
  }
  ConsoleView view_;
};

struct JumpCase {
  const char* name;
  const char* text;
  int caret;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  std::vector<int> carets;  // after each press
  QString selected;         // after the last
};

TEST_F(ConsoleMenuTest, CtrlArrowsGoByWords) {
  const auto ctrl = Qt::ControlModifier;
  const auto ctrl_shift = Qt::ControlModifier | Qt::ShiftModifier;
  // In the first row the words start at 0, 4 and 9, the double space counting as one gap; 12 is
  // the text's end, and the second 12 shows that a further press stays there.
  const std::vector<JumpCase> cases = {
      {"right to each next word's start, then the end",
       "abc def  ghi",
       0,
       Qt::Key_Right,
       ctrl,
       {4, 9, 12, 12},
       ""},
      {"left to each word's start, then the text's",
       "abc def  ghi",
       12,
       Qt::Key_Left,
       ctrl,
       {9, 4, 0, 0},
       ""},
      {"left from inside a word goes to its start", "abc def", 6, Qt::Key_Left, ctrl, {4}, ""},
      {"line breaks and tabs part words", "ab\ncd\tef", 0, Qt::Key_Right, ctrl, {3, 6, 8}, ""},
      {"with shift the words are selected",
       "#TST @TS0",
       0,
       Qt::Key_Right,
       ctrl_shift,
       {5, 9},
       "#TST @TS0"},
      {"with shift leftwards too", "#TST @TS0", 9, Qt::Key_Left, ctrl_shift, {5}, "@TS0"},
  };
  for (const JumpCase& c : cases) {
    view_.Clear();
    Echo(view_, relay::ConsoleReceived, c.text);
    view_.SetCaretPosition(c.caret);
    for (std::size_t i = 0; i < c.carets.size(); ++i) {
      Key(c.key, c.modifiers);
      EXPECT_EQ(view_.CaretPosition(), c.carets[i]) << c.name << ", press " << i + 1;
    }
    EXPECT_EQ(view_.SelectedText(), c.selected) << c.name;
  }
}

TEST_F(ConsoleMenuTest, CtrlArrowFromASelectionGoesFromTheCaret) {
  Echo(view_, relay::ConsoleReceived, "abc def ghi");
  // The caret is at 5, inside "def", so the next word starts at 8. Going from the selection's
  // start would give 4.
  view_.SetSelection(0, 5);
  Key(Qt::Key_Right, Qt::ControlModifier);
  EXPECT_EQ(view_.CaretPosition(), 8);
  EXPECT_EQ(view_.SelectedText(), "");
}

TEST_F(ConsoleMenuTest, RightClickOffersCopyingAndSelecting) {
  Echo(view_, relay::ConsoleSent, "#TST");
  Echo(view_, relay::ConsoleReceived, "@TS0");
  QMenu* menu = RightClick();
  ASSERT_TRUE(menu->isVisible());
  const QList<QAction*> actions = menu->actions();
  ASSERT_EQ(actions.size(), 2);
  EXPECT_EQ(actions[0]->text(), "Copiar");
  EXPECT_EQ(actions[0]->shortcut(), QKeySequence(QKeySequence::Copy));
  EXPECT_FALSE(actions[0]->isEnabled()) << "nothing is selected";
  EXPECT_EQ(actions[1]->text(), "Selecionar tudo");
  EXPECT_EQ(actions[1]->shortcut(), QKeySequence(QKeySequence::SelectAll));
  menu->close();

  actions[1]->trigger();
  EXPECT_EQ(view_.SelectedText(), "#TST@TS0");
  view_.SetSelection(2, 6);
  // The actions taken from the first opening are used again here, so the menu has to keep the same
  // QAction objects from one opening to the next.
  menu = RightClick();
  EXPECT_TRUE(actions[0]->isEnabled());
  // Emptied first, so that text left from earlier cannot pass for the copy. Cells 2 to 6 of
  // "#TST@TS0" are "ST@T", across the colour change.
  QGuiApplication::clipboard()->clear();
  actions[0]->trigger();
  menu->close();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "ST@T");
}

}  // namespace
