// The port list says what each port is, and stays a list of device paths.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "tests/support/event_pump.h"
#include "tests/window/qt/panel_fixture.h"
#include "window/qt/port_list_items.h"

using namespace relay::window;

namespace {

using namespace std::chrono_literals;
using port_list::DropDownLine;
using relay::testing::PumpEventsUntil;

const QString kDash = QStringLiteral(" \u2014 ");
const QString kEllipsis = QStringLiteral("\u2026");
const relay::testing::UsbIdentity kFtdi = {"FTDI", "FT232R USB UART", "A50285BI"};

class PortList : public PanelFixture {
 protected:
  void Search() { QTest::mouseClick(form_->SearchButton(), Qt::LeftButton); }
  QComboBox& List() const { return *form_->PortList(); }
  QString Description(int index) const {
    return List().itemData(index, port_list::kDescriptionRole).toString();
  }
  // The drop-down line of item `index` as drawn `width` pixels wide.
  QString Line(int index, int width) const {
    QStyleOptionViewItem option;
    option.initFrom(List().view());
    option.widget = List().view();
    option.rect = QRect(0, 0, width, 20);
    const auto* delegate =
        dynamic_cast<const port_list::PortItemDelegate*>(List().view()->itemDelegate());
    if (delegate == nullptr) return "(not drawn by the port delegate)";
    return delegate->LineFor(option, List().model()->index(index, 0));
  }
  port_list::MiddleElidedText* EditField() const {
    return List().lineEdit()->findChild<port_list::MiddleElidedText*>();
  }
  QString Published(const std::string& name) const {
    return QString::fromStdString((Root() / "ports" / name).string());
  }
};

TEST_F(PortList, EachPortIsListedByItsPathAndDescribedInTheDropDown) {
  const QString usb = QString::fromStdString(AddUsbBoard("ttyUSB0", kFtdi));
  PublishBoard("bench-board");
  const QString built_in = QString::fromStdString(AddBoard("ttyS0"));
  Search();

  ASSERT_EQ(PortListItems(), QStringList({"Portas COM:", usb, Published("bench-board"), built_in}));
  EXPECT_EQ(Description(1), "FTDI FT232R USB UART, serial A50285BI");
  EXPECT_EQ(Description(2), "simulated board");
  EXPECT_EQ(Description(3), "");
  EXPECT_EQ(Line(0, 1000), "Portas COM:");
  EXPECT_EQ(Line(1, 1000), usb + kDash + "FTDI FT232R USB UART, serial A50285BI");
  EXPECT_EQ(Line(2, 1000), Published("bench-board") + kDash + "simulated board");
  EXPECT_EQ(Line(3, 1000), built_in);
  // The first port is preselected by its path alone.
  EXPECT_EQ(List().currentText(), usb);
  EXPECT_EQ(form_->Selection().PortName, usb.toStdString());
}

// Picked from the drop-down, an item puts its path, and nothing of its
// description, in the edit field and in PortName: the port it names opens.
TEST_F(PortList, PickingADescribedItemSelectsItsPathAlone) {
  AddUsbBoard("ttyUSB0", kFtdi);
  PublishBoard("bench-board");
  Search();
  ASSERT_EQ(List().count(), 3);

  List().showPopup();
  QAbstractItemView& view = *List().view();
  ASSERT_TRUE(PumpEventsUntil([&] { return view.isVisible(); }));
  ASSERT_EQ(view.currentIndex().row(), 1);
  QTest::keyClick(&view, Qt::Key_Down);
  QTest::keyClick(&view, Qt::Key_Return);
  ASSERT_TRUE(PumpEventsUntil([&] { return !view.isVisible(); }));

  EXPECT_EQ(List().currentIndex(), 2);
  EXPECT_EQ(List().lineEdit()->text(), Published("bench-board"));
  EXPECT_EQ(form_->Selection().PortName, Published("bench-board").toStdString());
  QTest::mouseClick(form_->OpenButton(), Qt::LeftButton);
  EXPECT_TRUE(form_->Connection().PortOpen());
  EXPECT_TRUE(Board(1).WaitForReceived(4, 5s));
  EXPECT_EQ(Board(0).Received(), "");
}

TEST_F(PortList, TheDropDownIsWideEnoughForItsLinesUpToTheWindowsEdge) {
  const int room = form_->width() - List().mapTo(form_.get(), QPoint(0, 0)).x();
  Search();
  EXPECT_EQ(List().view()->minimumWidth(), List().width()) << "only the placeholder";

  const QString path = QString::fromStdString(AddBoard("ttyS0"));
  Search();
  const int line = List().view()->fontMetrics().horizontalAdvance(path);
  ASSERT_LT(line, room) << "a test folder too deep for this test";
  EXPECT_GT(List().view()->minimumWidth(), line);
  EXPECT_LE(List().view()->minimumWidth(), room);

  AddUsbBoard("ttyUSB0", kFtdi);
  PublishBoard("a-board-with-a-name-long-enough-to-pass-the-windows-edge");
  Search();
  EXPECT_EQ(List().view()->minimumWidth(), room);
}

// The edit field shows the whole path while it fits or is being edited,
// and otherwise the path elided in its middle: never its start cut off.
TEST_F(PortList, ALongPathInTheEditFieldIsElidedInItsMiddleUntilEdited) {
  PublishBoard("a-board-with-a-rather-long-name");
  Search();
  const QString path = Published("a-board-with-a-rather-long-name");
  ASSERT_EQ(List().currentText(), path);
  ASSERT_NE(EditField(), nullptr);

  const QString shown = EditField()->ShownText();
  EXPECT_TRUE(shown.contains(kEllipsis)) << shown.toStdString();
  EXPECT_TRUE(shown.startsWith(path.left(4))) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith(path.right(4))) << shown.toStdString();
  EXPECT_FALSE(List().grab().isNull());  // drawn through the elision

  form_->activateWindow();
  List().lineEdit()->setFocus();
  QApplication::processEvents();
  ASSERT_TRUE(List().lineEdit()->hasFocus());
  EXPECT_EQ(EditField()->ShownText(), shown) << "focus alone is no editing";
  QTest::keyClick(List().lineEdit(), Qt::Key_Home);
  EXPECT_EQ(EditField()->ShownText(), path);
  // Leaving the field, or a new selection, ends the editing.
  form_->SearchButton()->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(EditField()->ShownText(), shown);

  List().lineEdit()->setFocus();
  QTest::keyClick(List().lineEdit(), Qt::Key_End);
  EXPECT_EQ(EditField()->ShownText(), path);
  List().setCurrentIndex(0);
  List().setCurrentIndex(1);
  EXPECT_EQ(EditField()->ShownText(), shown);
}

TEST_F(PortList, AShortPathInTheEditFieldIsShownWhole) {
  ASSERT_NE(EditField(), nullptr);
  List().setEditText("/tmp/ttyS0");
  EXPECT_EQ(EditField()->ShownText(), "/tmp/ttyS0");
}

// `shown` is `text` whole, or elided where asked: both sides of the
// ellipsis are kept from `text`, and none is empty.
bool ElidedInTheMiddle(const QString& shown, const QString& text) {
  if (shown == text) return true;
  const QStringList sides = shown.split(kEllipsis);
  return sides.size() == 2 && !sides[0].isEmpty() && !sides[1].isEmpty() &&
         text.startsWith(sides[0]) && text.endsWith(sides[1]);
}
bool ElidedAtTheEnd(const QString& shown, const QString& text) {
  return shown == text || (shown.endsWith(kEllipsis) && text.startsWith(shown.chopped(1)));
}

// Whatever the width, a line keeps the start of the path and the device's
// own name; the description gives way first.
TEST(DropDownLine, ElidesThePathInItsMiddleAndTheDescriptionAtItsEnd) {
  const QFontMetrics metrics(QApplication::font());
  const QString path = "/run/user/1000/relay-panel/ports/bench-board";
  const QString description = "FTDI FT232R USB UART, serial A50285BI";
  const QString whole = path + kDash + description;
  const int whole_width = metrics.horizontalAdvance(whole);
  EXPECT_EQ(DropDownLine(path, description, metrics, whole_width), whole);
  EXPECT_EQ(DropDownLine(path, "", metrics, 10000), path);

  for (const int width : {whole_width - 1, whole_width * 3 / 4, whole_width / 2, whole_width / 3}) {
    const QString line = DropDownLine(path, description, metrics, width);
    SCOPED_TRACE(line.toStdString() + " in " + std::to_string(width) + " pixels");
    EXPECT_LE(metrics.horizontalAdvance(line), width);
    const QStringList parts = line.split(kDash);
    ASSERT_EQ(parts.size(), 2);
    EXPECT_TRUE(ElidedInTheMiddle(parts[0], path));
    EXPECT_TRUE(ElidedAtTheEnd(parts[1], description));
    EXPECT_NE(parts[1], description);
    if (parts[0] != path) {
      // The path gives way only once the description is down to its share.
      EXPECT_LE(metrics.horizontalAdvance(parts[1]), width / 4 + metrics.maxWidth());
    }
  }
  const QString alone = DropDownLine(path, "", metrics, metrics.horizontalAdvance(path) / 2);
  EXPECT_TRUE(ElidedInTheMiddle(alone, path)) << alone.toStdString();
  EXPECT_NE(alone, path);
}

}  // namespace
