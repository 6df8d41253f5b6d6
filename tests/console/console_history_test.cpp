// The console's bounded history: the oldest text goes, the newest never, and
// the caret, the selection and the operator's view stay on their text.

#include <gtest/gtest.h>

#include <QScrollBar>
#include <string>

#include "tests/console/console_test_support.h"
#include "tests/support/event_pump.h"

namespace {

using relay::testing::ConsoleView;
using relay::testing::Receive;

constexpr std::int64_t kLimit = 2000;

// Numbered words and the odd line break, so that every cut is recognisable
// and lines both wrap and end hard.
std::string NumberedLog(int words) {
  std::string log;
  for (int i = 0; i < words; ++i) log += "w" + std::to_string(i) + (i % 37 == 36 ? "\r\n" : " ");
  return log;
}

class ConsoleHistoryTest : public ::testing::Test {
 protected:
  ConsoleHistoryTest() {
    view_.resize(209, 193);
    view_.show();
    view_.SetHistoryLimit(kLimit);
  }
  // The text a console shows for `bytes` received from the start.
  static QString Shown(const std::string& bytes) {
    ConsoleView whole;
    Receive(whole, bytes);
    return whole.PlainText();
  }
  ConsoleView view_;
};

TEST_F(ConsoleHistoryTest, KeepsTheNewestTextWholeAndCutsAtALineStart) {
  const std::string log = NumberedLog(3000);
  Receive(view_, log);
  const QString all = Shown(log);
  const QString kept = view_.PlainText();
  EXPECT_LE(kept.size(), kLimit + kLimit / 32);
  EXPECT_GE(kept.size(), kLimit - view_.Columns());
  EXPECT_TRUE(all.endsWith(kept));  // nothing from the tail lost or reordered
  EXPECT_EQ(view_.DroppedCount() + kept.size(), all.size());
  EXPECT_EQ(view_.CaretPosition(), kept.size());

  // The lines left wrap as a console holding only them would wrap them.
  ConsoleView fresh;
  fresh.resize(view_.size());
  fresh.show();
  relay::testing::Echo(fresh, relay::ConsoleReceived, kept.toStdString());
  ASSERT_EQ(fresh.VisualLineCount(), view_.VisualLineCount());
  for (int line = 0; line < fresh.VisualLineCount(); ++line)
    ASSERT_EQ(fresh.VisualLineText(line), view_.VisualLineText(line)) << "line " << line;
}

TEST_F(ConsoleHistoryTest, SelectionOnKeptTextStaysOnItAndOnCutTextShrinks) {
  Receive(view_, NumberedLog(300));
  const int end = view_.CaretPosition();
  view_.SetSelection(end - 3, end - 10);
  const QString selected = view_.SelectedText();
  ASSERT_EQ(selected.size(), 7);
  view_.SetHistoryLimit(end / 2);  // drops the oldest half
  EXPECT_EQ(view_.SelectedText(), selected);

  view_.SetSelection(0, view_.PlainText().size());
  const QString before = view_.PlainText();
  view_.SetHistoryLimit(before.size() / 2);
  // The part of the selection that went is gone from it; the rest stays.
  EXPECT_EQ(view_.SelectedText(), view_.PlainText());
  EXPECT_TRUE(before.endsWith(view_.SelectedText()));
}

TEST_F(ConsoleHistoryTest, AnOperatorReadingFurtherUpKeepsTheSameTextInSight) {
  Receive(view_, NumberedLog(500));
  relay::testing::PumpEventsFor(std::chrono::milliseconds(50));
  QScrollBar* bar = view_.verticalScrollBar();
  bar->setValue(bar->maximum() / 2 + 5);
  const QString top = view_.VisualLineText(view_.FirstVisibleLine());
  Receive(view_, NumberedLog(80));  // enough to make the oldest text go
  relay::testing::PumpEventsFor(std::chrono::milliseconds(50));
  EXPECT_EQ(view_.VisualLineText(view_.FirstVisibleLine()), top);
}

TEST_F(ConsoleHistoryTest, TypingAfterACutLandsAtTheCaret) {
  Receive(view_, NumberedLog(400));
  const int end = view_.CaretPosition();
  view_.SetCaretPosition(end - 4);
  const QString tail = view_.PlainText().right(4);
  view_.SetHistoryLimit(end / 2);
  view_.InsertAtCaret("<>");
  EXPECT_TRUE(view_.PlainText().endsWith("<>" + tail));
}

}  // namespace
