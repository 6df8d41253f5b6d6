// The console echo: where text lands, in which colour, and how it wraps.

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QScrollBar>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "protocol/received_text.h"
#include "tests/console/console_test_support.h"
#include "tests/support/event_pump.h"

namespace {

using relay::testing::ConsoleView;
using relay::testing::Echo;
using relay::testing::EchoEach;
using relay::testing::kGreen;
using relay::testing::kPurple;
using Runs = std::vector<std::pair<QString, QRgb>>;

// Checks the console widget through its public face: text, colour runs, caret, wrapped lines and
// scroll bar. The fixed size gives the tests of one run the same column count, which they read
// from Columns() because it depends on the font. Text, runs and caret are read directly after an
// echo, but the scroll range follows later in the event loop, so the scrolling tests pump events
// before they trust the bar.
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

TEST_F(ConsoleViewTest, CommandThenReplyAreBackToBackRuns) {
  Echo(view_, relay::ConsoleSent, "#R01");
  EchoEach(view_, relay::ConsoleReceived, "@R01");
  Echo(view_, relay::ConsoleSent, "#TST");
  EXPECT_EQ(view_.PlainText(), "#R01@R01#TST");
  // The reply came in as four separate echoes, yet it has to read back as one run: neighbouring
  // text of one colour is joined.
  EXPECT_EQ(view_.Runs(), (Runs{{"#R01", kPurple}, {"@R01", kGreen}, {"#TST", kPurple}}));
}

TEST_F(ConsoleViewTest, EchoReplacesTheSelection) {
  Echo(view_, relay::ConsoleSent, "#TST");
  // Selected backwards, from 3 to 1, so the order of the ends must not matter. "TS" is replaced,
  // and the caret ends after the "x", at 2.
  view_.SetSelection(3, 1);
  Echo(view_, relay::ConsoleReceived, "x");
  EXPECT_EQ(view_.PlainText(), "#xT");
  EXPECT_EQ(view_.Runs(), (Runs{{"#", kPurple}, {"x", kGreen}, {"T", kPurple}}));
  EXPECT_EQ(view_.CaretPosition(), 2);
}

TEST_F(ConsoleViewTest, BytesLandWhereTheOperatorLeftTheCaret) {
  Echo(view_, relay::ConsoleSent, "abcdef");
  view_.SetCaretPosition(2);
  // X goes in at 2 and moves the caret to 3, where Y follows. An insertion that left the caret in
  // place would give "YX", and one at the text's end would not split the purple run.
  EchoEach(view_, relay::ConsoleReceived, "XY");
  EXPECT_EQ(view_.PlainText(), "abXYcdef");
  EXPECT_EQ(view_.CaretPosition(), 4);
  EXPECT_EQ(view_.Runs(), (Runs{{"ab", kPurple}, {"XY", kGreen}, {"cdef", kPurple}}));
}

TEST_F(ConsoleViewTest, ClearEmptiesEverythingAndEchoGoesOn) {
  Echo(view_, relay::ConsoleSent, "#TX1");
  EchoEach(view_, relay::ConsoleReceived, std::string(500, 'z'));
  view_.Clear();
  EXPECT_EQ(view_.PlainText(), QString());
  EXPECT_TRUE(view_.Runs().empty());
  EXPECT_EQ(view_.CaretPosition(), 0);
  EXPECT_EQ(view_.VisualLineCount(), 1);
  Echo(view_, relay::ConsoleReceived, "@");
  EXPECT_EQ(view_.Runs(), (Runs{{"@", kGreen}}));
}

// One row: the bytes as received, the text they should show, and the visual lines that text takes,
// which for these short texts is the line breaks plus one.
struct MappingCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  QString shown;
  int visual_lines;
};

TEST_F(ConsoleViewTest, ReceivedBytesShowAsTheirText) {
  const std::vector<MappingCase> cases = {
      {"Latin-1 letter", {'R', 'e', 'l', 0xE9}, QStringLiteral("Rel\u00E9"), 1},
      {"euro sign from 0x80", {0x80}, QStringLiteral("\u20AC"), 1},
      {"CR LF is one line break", {'a', 0x0D, 0x0A, 'b'}, QStringLiteral("a\nb"), 2},
      {"lone CR and lone LF break too", {'a', 0x0D, 'b', 0x0A, 'c'}, QStringLiteral("a\nb\nc"), 3},
      {"zero byte adds nothing", {'a', 0x00, 'b'}, QStringLiteral("ab"), 1},
      {"control byte shows a placeholder", {0x01}, QStringLiteral("\u2401"), 1},
  };
  for (const MappingCase& c : cases) {
    view_.Clear();
    // A new stream for each row, because it remembers what came before: bytes go in singly, and an
    // LF right after a CR must add no second break.
    relay::ReceivedTextStream stream;
    for (std::uint8_t byte : c.bytes) Echo(view_, relay::ConsoleReceived, stream.Next(byte));
    EXPECT_EQ(view_.PlainText(), c.shown) << c.name;
    EXPECT_EQ(view_.Runs(), (Runs{{c.shown, kGreen}})) << c.name;
    EXPECT_EQ(view_.VisualLineCount(), c.visual_lines) << c.name;
  }
}

// A day's log: one paragraph with no line break, commands among the bytes.
TEST_F(ConsoleViewTest, LongUnbrokenRunComesOutExact) {
  // A fixed seed makes the byte sequence the same on every run, so a failure can be repeated.
  std::mt19937 random(7);
  relay::ReceivedTextStream stream;
  QString expected_text;
  Runs expected_runs;
  // Builds the expected runs by the view's own rule: text of the last run's colour extends that
  // run, and empty text opens none. Without the second check a zero byte right after a command
  // would leave an empty green run that the view does not report.
  auto expect = [&](const QString& text, QRgb rgb) {
    expected_text += text;
    if (!expected_runs.empty() && expected_runs.back().second == rgb)
      expected_runs.back().first += text;
    else if (!text.isEmpty())
      expected_runs.emplace_back(text, rgb);
  };
  for (int i = 0; i < 200 * 1024; ++i) {
    // 200 * 1024 bytes with a command before each 4096 gives 50 commands, the first of them at the
    // very start.
    if (i % 4096 == 0) {
      Echo(view_, relay::ConsoleSent, "#TST");
      expect("#TST", kPurple);
    }
    std::uint8_t byte = static_cast<std::uint8_t>(random());
    // Line breaks are swapped for a printable byte so that the text stays one paragraph, which
    // makes wrapping work on its full length.
    if (byte == 0x0D || byte == 0x0A) byte = '@';
    const std::string_view text = stream.Next(byte);
    Echo(view_, relay::ConsoleReceived, text);
    expect(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), kGreen);
  }
  EXPECT_EQ(view_.PlainText(), expected_text);
  EXPECT_EQ(view_.Runs(), expected_runs);
  EXPECT_EQ(view_.CaretPosition(), expected_text.size());
}

TEST_F(ConsoleViewTest, UnbrokenRunWrapsEveryFullLine) {
  const int columns = view_.Columns();
  for (int length : {1, columns, columns + 1, 100}) {
    view_.Clear();
    EchoEach(view_, relay::ConsoleReceived, std::string(static_cast<std::size_t>(length), 'x'));
    // Division rounded up: a text of exactly `columns` cells takes one line and opens no empty
    // second one, and one cell more takes two.
    EXPECT_EQ(view_.VisualLineCount(), (length + columns - 1) / columns) << length;
  }
}

TEST_F(ConsoleViewTest, WordThatDoesNotFitMovesToTheNextLine) {
  // The letters and the space leave two free cells on the line, too few for the five of "bbbbb".
  // The space stays behind on the first line.
  const std::string first(static_cast<std::size_t>(view_.Columns() - 3), 'a');
  EchoEach(view_, relay::ConsoleReceived, first + " bbbbb");
  ASSERT_EQ(view_.VisualLineCount(), 2);
  EXPECT_EQ(view_.VisualLineText(0), QString::fromStdString(first + " "));
  EXPECT_EQ(view_.VisualLineText(1), "bbbbb");
}

TEST_F(ConsoleViewTest, ViewFollowsTheCaretAtTheEnd) {
  EchoEach(view_, relay::ConsoleReceived, std::string(5000, 'x'));
  QScrollBar* bar = view_.verticalScrollBar();
  // Both are 0 before the range is updated, so the test for a positive maximum keeps the wait from
  // ending too early.
  ASSERT_TRUE(relay::testing::PumpEventsUntil(
      [&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }));
  // The bar counts visual lines: with 40 lines and a page of 10, the last first line is 30.
  EXPECT_EQ(bar->maximum(), view_.VisualLineCount() - bar->pageStep());
}

// The operator scrolled up to read: bytes still go in at the caret, but the
// view stays until the operator brings the caret's line back into sight.
TEST_F(ConsoleViewTest, ViewStaysWhereTheOperatorScrolledUntilTheCaretIsInSightAgain) {
  QScrollBar* bar = view_.verticalScrollBar();
  auto echo_lines = [&](int lines) {
    const int before = bar->maximum();
    // Full-width text adds exactly `lines` visual lines, so the maximum is sure to grow and the
    // wait below can end.
    EchoEach(view_, relay::ConsoleReceived, std::string(lines * view_.Columns(), 'y'));
    // The refresh that would move the view has run once the range has grown.
    ASSERT_TRUE(relay::testing::PumpEventsUntil([&] { return bar->maximum() > before; }));
  };
  EchoEach(view_, relay::ConsoleReceived, std::string(3000, 'x'));
  ASSERT_TRUE(relay::testing::PumpEventsUntil(
      [&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }));

  bar->triggerAction(QAbstractSlider::SliderPageStepSub);
  const int reading = bar->value();
  // Makes sure the page up really left the bottom; otherwise the check that the view stayed would
  // prove nothing.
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
  // Position 2999 lies before the last of the 3000 cells, so it is on the last line whatever the
  // column count. The bar is read without pumping events, so the scroll must happen within the
  // call.
  view_.SetCaretPosition(2999);
  EXPECT_EQ(bar->value(), bar->maximum());
}

}  // namespace
