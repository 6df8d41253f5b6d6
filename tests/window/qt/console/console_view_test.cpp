// The Qt console over the editor: its font and scroll bar, the text it
// gives back as Qt's strings, and the scroll bar kept on the editor's view.
// Where text lands and how it wraps is the editor's (tests/console/editor_*).

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QScrollBar>
#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "protocol/received_text.h"
#include "tests/support/event_pump.h"
#include "tests/window/qt/console/console_test_support.h"

namespace {

using relay::testing::ConsoleView;
using relay::testing::Echo;
using relay::testing::EchoEach;
using relay::testing::kGreen;
using relay::testing::kPurple;
using Runs = std::vector<std::pair<QString, QRgb>>;

class ConsoleViewTest : public ::testing::Test {
 protected:
  ConsoleViewTest() {
    view_.resize(209, 193);
    view_.show();
  }
  ConsoleView view_;
};

TEST_F(ConsoleViewTest, StartsEmptyWithTheConsoleFontAndAScrollBar) {
  EXPECT_EQ(view_.PlainText(), QString());
  EXPECT_EQ(view_.VisualLineCount(), 1);
  const QFontInfo font(view_.font());
  EXPECT_TRUE(font.fixedPitch()) << font.family().toStdString();
  EXPECT_TRUE(font.bold());
  EXPECT_EQ(font.pixelSize(), 19);
  EXPECT_TRUE(view_.verticalScrollBar()->isVisible());
  EXPECT_GT(view_.Columns(), 10);
}

// A day's log: one paragraph with no line break, commands among the bytes.
TEST_F(ConsoleViewTest, LongUnbrokenRunComesOutExact) {
  std::mt19937 random(7);
  relay::ReceivedTextStream stream;
  QString expected_text;
  Runs expected_runs;
  auto expect = [&](const QString& text, QRgb rgb) {
    expected_text += text;
    if (!expected_runs.empty() && expected_runs.back().second == rgb)
      expected_runs.back().first += text;
    else if (!text.isEmpty())
      expected_runs.emplace_back(text, rgb);
  };
  for (int i = 0; i < 200 * 1024; ++i) {
    if (i % 4096 == 0) {
      Echo(view_, relay::ConsoleSent, "#TST");
      expect("#TST", kPurple);
    }
    std::uint8_t byte = static_cast<std::uint8_t>(random());
    if (byte == 0x0D || byte == 0x0A) byte = '@';
    const std::string_view text = stream.Next(byte);
    Echo(view_, relay::ConsoleReceived, text);
    expect(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), kGreen);
  }
  EXPECT_EQ(view_.PlainText(), expected_text);
  EXPECT_EQ(view_.Runs(), expected_runs);
  EXPECT_EQ(view_.CaretPosition(), expected_text.size());
}

TEST_F(ConsoleViewTest, ViewFollowsTheCaretAtTheEnd) {
  EchoEach(view_, relay::ConsoleReceived, std::string(5000, 'x'));
  QScrollBar* bar = view_.verticalScrollBar();
  ASSERT_TRUE(relay::testing::PumpEventsUntil(
      [&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }));
  EXPECT_EQ(bar->maximum(), view_.VisualLineCount() - bar->pageStep());
}

// The operator scrolled up to read: bytes still go in at the caret, but the
// view stays until the operator brings the caret's line back into sight.
TEST_F(ConsoleViewTest, ViewStaysWhereTheOperatorScrolledUntilTheCaretIsInSightAgain) {
  QScrollBar* bar = view_.verticalScrollBar();
  auto echo_lines = [&](int lines) {
    const int before = bar->maximum();
    EchoEach(view_, relay::ConsoleReceived, std::string(lines * view_.Columns(), 'y'));
    // The refresh that would move the view has run once the range has grown.
    ASSERT_TRUE(relay::testing::PumpEventsUntil([&] { return bar->maximum() > before; }));
  };
  EchoEach(view_, relay::ConsoleReceived, std::string(3000, 'x'));
  ASSERT_TRUE(relay::testing::PumpEventsUntil(
      [&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }));

  bar->triggerAction(QAbstractSlider::SliderPageStepSub);
  const int reading = bar->value();
  ASSERT_LT(reading, bar->maximum());
  echo_lines(3);
  EXPECT_EQ(bar->value(), reading);
  EXPECT_TRUE(view_.PlainText().endsWith(QString(3 * view_.Columns(), 'y')));
  EXPECT_EQ(view_.CaretPosition(), view_.PlainText().size());

  bar->triggerAction(QAbstractSlider::SliderToMaximum);
  echo_lines(3);
  EXPECT_EQ(bar->value(), bar->maximum()) << "following the caret again";
}

// The operator's own moves bring the caret into view, wherever the view was.
TEST_F(ConsoleViewTest, MovingTheCaretBringsItBackIntoView) {
  QScrollBar* bar = view_.verticalScrollBar();
  EchoEach(view_, relay::ConsoleReceived, std::string(3000, 'x'));
  ASSERT_TRUE(relay::testing::PumpEventsUntil(
      [&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }));
  bar->triggerAction(QAbstractSlider::SliderToMinimum);
  view_.SetCaretPosition(2999);
  EXPECT_EQ(bar->value(), bar->maximum());
}

// Numbered words and the odd line break, so that every cut is recognisable.
std::string NumberedLog(int words) {
  std::string log;
  for (int i = 0; i < words; ++i) log += "w" + std::to_string(i) + (i % 37 == 36 ? "\r\n" : " ");
  return log;
}

// The oldest lines go under an operator reading further up: the scroll bar
// moves with the text, which stays in sight.
TEST_F(ConsoleViewTest, AnOperatorReadingFurtherUpKeepsTheSameTextInSight) {
  view_.SetHistoryLimit(2000);
  relay::testing::Receive(view_, NumberedLog(500));
  relay::testing::PumpEventsFor(std::chrono::milliseconds(50));
  QScrollBar* bar = view_.verticalScrollBar();
  bar->setValue(bar->maximum() / 2 + 5);
  const QString top = view_.VisualLineText(view_.FirstVisibleLine());
  const std::int64_t dropped = view_.DroppedCount();
  relay::testing::Receive(view_, NumberedLog(80));  // enough to make the oldest text go
  ASSERT_GT(view_.DroppedCount(), dropped);
  EXPECT_EQ(bar->value(), view_.FirstVisibleLine()) << "at once, not at the next refresh";
  relay::testing::PumpEventsFor(std::chrono::milliseconds(50));
  EXPECT_EQ(view_.VisualLineText(view_.FirstVisibleLine()), top);
  EXPECT_EQ(view_.VisualLineText(bar->value()), top);
}

}  // namespace
