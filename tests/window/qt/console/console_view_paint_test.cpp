// What the pane draws for received bytes that have no character of their own,
// and what copying them gives.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QTest>
#include <QtMath>
#include <string>
#include <vector>

#include "tests/window/qt/console/console_test_support.h"

namespace {

using relay::testing::ConsoleView;
using relay::testing::Receive;

// Every byte that shows as a placeholder: the control bytes but for tab, CR
// and LF (NUL shows nothing), DEL, and the code page's five holes, which all
// show as U+FFFD.
std::vector<std::uint8_t> PlaceholderBytes() {
  std::vector<std::uint8_t> bytes;
  for (std::uint8_t b = 0x01; b < 0x20; ++b)
    if (b != 0x09 && b != 0x0A && b != 0x0D) bytes.push_back(b);
  for (std::uint8_t b : {0x7F, 0x81, 0x8D, 0x8F, 0x90, 0x9D}) bytes.push_back(b);
  return bytes;
}

std::string Hex(std::uint8_t byte) { return QString::asprintf("0x%02X", byte).toStdString(); }

class ConsolePaintTest : public ::testing::Test {
 protected:
  ConsolePaintTest() {
    view_.resize(209, 193);
    view_.show();
    view_.clearFocus();  // no caret among the cells compared
  }

  // The pane after receiving `bytes` into an empty console.
  QImage AfterReceiving(const std::string& bytes) {
    view_.Clear();
    Receive(view_, bytes);
    return view_.viewport()->grab().toImage();
  }

  // The first cell of the first line, in the viewport.
  QRect FirstCell() const {
    const QFontMetricsF metrics(view_.font());
    return QRect(QPoint(2, 0), QPoint(qCeil(2 + metrics.horizontalAdvance('M')) - 1,
                                      qCeil(metrics.lineSpacing()) - 1));
  }

  ConsoleView view_;
};

TEST_F(ConsolePaintTest, EachPlaceholderByteDrawsWithinItsCell) {
  const QRect cell = FirstCell();
  const QRgb background = view_.viewport()->palette().color(QPalette::Base).rgb();
  for (const std::uint8_t byte : PlaceholderBytes()) {
    const QImage image = AfterReceiving(std::string(1, static_cast<char>(byte)));
    int inked = 0;
    int strayed = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        if (image.pixel(x, y) == background) continue;
        ++(cell.contains(x, y) ? inked : strayed);
      }
    }
    EXPECT_GT(inked, 0) << Hex(byte);
    EXPECT_EQ(strayed, 0) << Hex(byte) << " reaches out of its cell";
  }
}

// 0x01, 0x02 and 0x7F once showed as three alike blocks, and the five holes
// of the code page as one sign.
TEST_F(ConsolePaintTest, DistinctPlaceholderBytesLookDistinct) {
  const std::vector<std::uint8_t> bytes = PlaceholderBytes();
  std::vector<QImage> images;
  for (const std::uint8_t byte : bytes)
    images.push_back(AfterReceiving(std::string(1, static_cast<char>(byte))));
  for (std::size_t i = 0; i < bytes.size(); ++i)
    for (std::size_t j = i + 1; j < bytes.size(); ++j)
      EXPECT_NE(images[i], images[j]) << Hex(bytes[i]) << " and " << Hex(bytes[j]);
}

// Only placeholders draw as digits: a byte with a character of its own draws
// as that character, as the same text echoed would.
TEST_F(ConsolePaintTest, ReadableBytesDrawAsTheirCharacters) {
  for (const char* bytes : {"ok", "Rel\xE9", "\x80", " \t"}) {
    const QImage received = AfterReceiving(bytes);
    view_.Clear();
    relay::ReceivedTextStream stream;
    for (const char* b = bytes; *b != 0; ++b)
      relay::testing::Echo(view_, relay::ConsoleReceived,
                           stream.Next(static_cast<std::uint8_t>(*b)));
    EXPECT_EQ(received, view_.viewport()->grab().toImage()) << bytes;
  }
}

TEST_F(ConsolePaintTest, CopyingGivesThePlaceholders) {
  view_.setFocus();
  AfterReceiving(
      "a\x01\x02\x7F\x81\x8D"
      "b");
  EXPECT_EQ(view_.PlainText(), QStringLiteral("a\u2401\u2402\u2421\uFFFD\uFFFDb"));
  view_.SetSelection(1, 6);
  QTest::keyClick(&view_, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("\u2401\u2402\u2421\uFFFD\uFFFD"));
  EXPECT_EQ(view_.Runs().size(), 1u) << "one run of the received colour";
}

}  // namespace
