// The console's context menu and its word-by-word movement.

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QTest>

#include "tests/window/qt/console/console_test_support.h"

namespace {

using relay::testing::ConsoleView;
using relay::testing::Echo;

// Sends keys and a right-click to a shown console and checks the selection, the caret and the
// menu's actions. RightClick delivers the event and returns the view's menu, which the test itself
// must close. Actions are triggered directly, and their effect is read from the view or the
// clipboard.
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
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view_.viewport()->mapToGlobal(at));
    // sendEvent returns only once the event is handled, so the menu can be asked for straight
    // after.
    QCoreApplication::sendEvent(view_.viewport(), &event);
    return view_.ContextMenu();
  }
  ConsoleView view_;
};

// Where words start is the editor's (tests/console/editor_keys_test.cpp);
// here, that ctrl and shift reach it from Qt's keys.
TEST_F(ConsoleMenuTest, CtrlArrowsGoByWordsAndShiftSelectsThem) {
  Echo(view_, relay::ConsoleReceived, "#TST @TS0");
  view_.SetCaretPosition(0);
  // "#TST " takes five positions, so the next word starts at 5; the caret passes the space as
  // well.
  Key(Qt::Key_Right, Qt::ControlModifier);
  EXPECT_EQ(view_.CaretPosition(), 5);
  Key(Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(view_.SelectedText(), "@TS0");
  // Without shift the move drops the selection and goes from 9 back to the start of the word.
  Key(Qt::Key_Left, Qt::ControlModifier);
  EXPECT_EQ(view_.CaretPosition(), 5);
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
  // Positions 2 to 6 of "#TST@TS0" are "ST@T", a selection across both colours.
  view_.SetSelection(2, 6);
  menu = RightClick();
  // The list came from the first opening, so this relies on the menu keeping the same action
  // objects.
  EXPECT_TRUE(actions[0]->isEnabled());
  // Emptied first, so that the text found below can only come from this copy.
  QGuiApplication::clipboard()->clear();
  actions[0]->trigger();
  menu->close();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "ST@T");
}

}  // namespace
