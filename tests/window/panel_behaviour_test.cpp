/*
 * Works the form as an operator would, with clicks and keys, against simulated boards whose
 * terminals are linked into a temporary device folder. Most tests search, open a port and then run
 * the event loop until the board's answer shows in the lamps or the console. They also compare the
 * bytes the board received, so a command that is shown but not sent, or sent twice, is noticed.
 * The second fixture queues clicks that are delivered while a search or a close is still under
 * way, to check that handlers entered in that way leave the port and buttons consistent.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <chrono>
#include <fstream>
#include <functional>

#include "tests/support/event_pump.h"
#include "tests/support/line_settings.h"
#include "tests/support/post_click.h"
#include "tests/window/panel_fixture.h"

namespace {

using namespace std::chrono_literals;
using test_support::PostClick;
using test_support::PumpEventsFor;
using test_support::PumpEventsUntil;
using test_support::SameSettings;

// Taken from the program's own constants, so these tests check which colour is used for which
// direction, not its value.
const QRgb kPurple = relay::ConsoleSent.rgb;
const QRgb kGreen = relay::ConsoleReceived.rgb;

class PanelBehaviour : public PanelFixture {
 protected:
  // Searches, and opens the first port listed.
  void SearchAndOpen() {
    // The search has to come first: it fills the list, selects a port and enables "Abrir Porta",
    // and a click on a disabled button does nothing.
    QTest::mouseClick(form_->sButton3, Qt::LeftButton);
    ASSERT_TRUE(form_->sButton4->isEnabled());
    QTest::mouseClick(form_->sButton4, Qt::LeftButton);
    ASSERT_TRUE(form_->Connection().PortOpen());
  }
  QString Console() const { return form_->RichEdit1->PlainText(); }
};

// The boards are added out of order on purpose. USB ports are expected before ttyS ones, and
// numbers count as numbers: ttyS4 comes before ttyS12, which plain text order would turn round.
TEST_F(PanelBehaviour, SearchListsPortsInOrderAndPreselectsTheFirst) {
  AddBoard("ttyS4");
  AddBoard("ttyUSB1");
  AddBoard("ttyS12");
  // Its name would put it first in the list, so it would be noticed at once if it were taken for a
  // port.
  std::ofstream(Root() / "dev" / "ttyUSB0") << "a file is no port";

  QTest::mouseClick(form_->sButton3, Qt::LeftButton);

  EXPECT_EQ(PortListItems(),
            QStringList({"Portas COM:", QString::fromStdString(DevicePath("ttyUSB1")),
                         QString::fromStdString(DevicePath("ttyS4")),
                         QString::fromStdString(DevicePath("ttyS12"))}));
  // Item 0 is the placeholder, so the first real port is item 1.
  EXPECT_EQ(form_->sComboBox1->currentIndex(), 1);
  EXPECT_EQ(form_->Selection().PortName, DevicePath("ttyUSB1"));
  EXPECT_EQ(form_->sComboBox2->currentText(), "115200");
  EXPECT_EQ(form_->Selection().BaudText, "115200");
  EXPECT_TRUE(form_->sButton3->isEnabled());
  EXPECT_TRUE(form_->sButton4->isEnabled());
  EXPECT_FALSE(form_->sButton5->isEnabled());
}

TEST_F(PanelBehaviour, SearchWithNoPortListsOnlyThePlaceholder) {
  QTest::mouseClick(form_->sButton3, Qt::LeftButton);
  EXPECT_EQ(PortListItems(), QStringList({"Portas COM:"}));
  // The placeholder stays in the list as an item but is not selected, so neither the edit line nor
  // the selection holds a name that could be opened.
  EXPECT_EQ(form_->sComboBox1->currentText(), "");
  EXPECT_EQ(form_->Selection().PortName, "");
  EXPECT_FALSE(form_->sButton4->isEnabled());
}

TEST_F(PanelBehaviour, OpeningAsksForStatusAndTheLampsFollowTheBoard) {
  // The mask reads from left to right like Shown(): its highest bit is relay 0, so 0b1010 means
  // relays 0 and 2 are on.
  AddBoard("ttyUSB0", {.initial_mask = 0b1010});
  SearchAndOpen();
  EXPECT_FALSE(form_->sButton4->isEnabled());
  EXPECT_TRUE(form_->sButton5->isEnabled());
  // Four is the length of "#TST", which opening the port sends without a further click.
  ASSERT_TRUE(Board(0).WaitForReceived(4, 2s));
  EXPECT_EQ(Board(0).Received(), "#TST");
  EXPECT_TRUE(PumpEventsUntil([&] { return Shown() == "1010"; })) << Shown();
  EXPECT_EQ(Console(), "#TST@TSJ");
  const auto runs = form_->RichEdit1->Runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0], std::make_pair(QString("#TST"), kPurple));
  EXPECT_EQ(runs[1], std::make_pair(QString("@TSJ"), kGreen));
}

TEST_F(PanelBehaviour, EachRelayButtonSwitchesItsRelayThroughTheBoard) {
  AddBoard("ttyUSB0");
  SearchAndOpen();
  // Waits for the answer to the opening status request, so that it cannot arrive later and be
  // mistaken for the effect of a click.
  ASSERT_TRUE(PumpEventsUntil([&] { return Console().endsWith("@TX0"); }));
  QPushButton* buttons[] = {form_->br1, form_->br2, form_->br3, form_->br4};
  // Relay 0 is the leftmost digit. The relays stay on as the loop goes, so after buttons 0 and 1
  // the lamps read "1100"; the second loop clears them from the left again.
  const char* on[] = {"1000", "1100", "1110", "1111"};
  const char* off[] = {"0111", "0011", "0001", "0000"};
  for (int r = 0; r < 4; ++r) {
    QTest::mouseClick(buttons[r], Qt::LeftButton);
    EXPECT_TRUE(PumpEventsUntil([&] { return Shown() == on[r]; })) << r << ' ' << Shown();
    // The caption names what the next click will do, so a relay that is on shows "OFF".
    EXPECT_EQ(buttons[r]->text(), "OFF");
  }
  for (int r = 0; r < 4; ++r) {
    QTest::mouseClick(buttons[r], Qt::LeftButton);
    EXPECT_TRUE(PumpEventsUntil([&] { return Shown() == off[r]; })) << r << ' ' << Shown();
  }
  // A command holds the relay and then its new state: "#R21" switches relay 2 on and "#R20"
  // switches it off. Comparing the whole stream also shows that no click sent anything more.
  EXPECT_EQ(Board(0).Received(), "#TST#R01#R11#R21#R31#R00#R10#R20#R30");
}

TEST_F(PanelBehaviour, AllOnAndAllOff) {
  AddBoard("ttyUSB0");
  SearchAndOpen();
  QTest::mouseClick(form_->Button17, Qt::LeftButton);
  EXPECT_TRUE(PumpEventsUntil([&] { return Shown() == "1111"; }));
  QTest::mouseClick(form_->Button18, Qt::LeftButton);
  // Waits for the echo as well as the lamps, so the test ends only when the reply has reached
  // both.
  EXPECT_TRUE(PumpEventsUntil([&] { return Shown() == "0000" && Console().endsWith("@TX0"); }));
  EXPECT_EQ(Board(0).Received(), "#TST#TX1#TX0");
}

TEST_F(PanelBehaviour, StatusWithNoPortOpenIsLoggedButNotSent) {
  AddBoard("ttyUSB0");
  QTest::mouseClick(form_->sButton1, Qt::LeftButton);
  EXPECT_EQ(Console(), "#TST");
  EXPECT_EQ(form_->RichEdit1->Runs().front().second, kPurple);
  // That nothing arrives cannot be waited for, so events run for a while to give a stray command
  // time to reach the board.
  PumpEventsFor(200ms);
  EXPECT_EQ(Board(0).Received(), "");
}

TEST_F(PanelBehaviour, ATypedPathThatWasNotListedOpens) {
  // Not in the device folder, so no search would list it.
  const std::string hidden = AddBoard("elsewhere");
  // Renaming moves the link itself, not the terminal it points to, so the board can still be
  // reached under the new path.
  const std::string path = (Root() / "board-link").string();
  std::filesystem::rename(hidden, path);
  form_->sComboBox1->lineEdit()->clear();
  QTest::keyClicks(form_->sComboBox1->lineEdit(), QString::fromStdString(path));
  // No search has run to enable these two, so the test does it by hand.
  form_->sComboBox2->setEnabled(true);
  form_->sButton4->setEnabled(true);
  form_->sComboBox2->lineEdit()->clear();
  QTest::keyClicks(form_->sComboBox2->lineEdit(), "9600");
  // The selection must already hold the typed text before the open click reads it.
  EXPECT_EQ(form_->Selection().PortName, path);
  EXPECT_EQ(form_->Selection().BaudText, "9600");

  QTest::mouseClick(form_->sButton4, Qt::LeftButton);
  EXPECT_TRUE(form_->Connection().PortOpen());
  EXPECT_EQ(form_->Connection().ModeString(), "9600,N,8,1");
  EXPECT_TRUE(Board(0).WaitForReceived(4, 2s));
}

// Covers a missing path, an ordinary file, a device that is no terminal, the placeholder and an
// empty name. Each is written straight into the selection, past the list, so the opening itself
// has to refuse it.
TEST_F(PanelBehaviour, AMissingOrNonTerminalPathOpensNothingAndChangesNothing) {
  std::ofstream(Root() / "plain-file") << "x";
  const std::string paths[] = {(Root() / "no-such-device").string(),
                               (Root() / "plain-file").string(), "/dev/null", "Portas COM:", ""};
  // The button must be enabled for the clicks to count, and it has to stay so after each failure
  // for the next round.
  form_->sButton4->setEnabled(true);
  for (const std::string& path : paths) {
    form_->Selection().PortName = path;
    QTest::mouseClick(form_->sButton4, Qt::LeftButton);
    EXPECT_FALSE(form_->Connection().PortOpen()) << path;
    EXPECT_TRUE(form_->sButton4->isEnabled()) << path;
    EXPECT_FALSE(form_->sButton5->isEnabled()) << path;
  }
  // Not even "#TST" is logged, so the status request follows only a successful open.
  EXPECT_EQ(Console(), "");
}

TEST_F(PanelBehaviour, SearchWhileOpenClosesThePortAndListsItAgain) {
  AddBoard("ttyUSB0");
  SearchAndOpen();
  QTest::mouseClick(form_->sButton3, Qt::LeftButton);
  EXPECT_FALSE(form_->Connection().PortOpen());
  EXPECT_EQ(PortListItems(),
            QStringList({"Portas COM:", QString::fromStdString(DevicePath("ttyUSB0"))}));
  EXPECT_TRUE(form_->sButton4->isEnabled());
  EXPECT_FALSE(form_->sButton5->isEnabled());
}

TEST_F(PanelBehaviour, CloseRestoresTheLineSettings) {
  const std::string device = AddBoard("ttyUSB0");
  // Read before the form touches the device, as the state that closing has to bring back.
  const termios before = LineSettings(device);
  SearchAndOpen();
  QTest::mouseClick(form_->sButton5, Qt::LeftButton);
  EXPECT_FALSE(form_->Connection().PortOpen());
  EXPECT_TRUE(form_->sButton4->isEnabled());
  EXPECT_FALSE(form_->sButton5->isEnabled());
  EXPECT_TRUE(SameSettings(LineSettings(device), before));
}

TEST_F(PanelBehaviour, ClosingTheWindowWithAPortOpenIsPromptAndRestoresTheLine) {
  const std::string device = AddBoard("ttyUSB0");
  const termios before = LineSettings(device);
  SearchAndOpen();
  QElapsedTimer timer;
  timer.start();
  form_->close();
  const qint64 elapsed = timer.elapsed();
  // The lower bound lies a little under the 250 ms wait, to allow for timer rounding; the upper
  // one only catches a hang.
  EXPECT_GE(elapsed, 200) << "the reader is given its quarter second";
  EXPECT_LT(elapsed, 2000) << "and the window does not hang";
  // Checked while the form still exists, so it is close() that must restore the line, not the
  // destructor.
  EXPECT_TRUE(SameSettings(LineSettings(device), before));
  // With form_ empty, TearDown does not close the window a second time.
  form_.reset();
}

TEST_F(PanelBehaviour, ClosingTheWindowWithNoPortEverOpenedIsImmediate) {
  QElapsedTimer timer;
  timer.start();
  form_->close();
  // The limit is just below 250 ms, so a wait for the reader would fail the test.
  EXPECT_LT(timer.elapsed(), 240) << "no quarter-second wait for a reader that never was";
}

TEST_F(PanelBehaviour, RelayButtonsAndClearAreAlwaysEnabled) {
  AddBoard("ttyUSB0");
  QWidget* always[] = {form_->br1,      form_->br2,      form_->br3,      form_->br4,
                       form_->Button17, form_->Button18, form_->sButton1, form_->Button1};
  auto all_enabled = [&] {
    for (QWidget* w : always)
      if (!w->isEnabled()) return false;
    return true;
  };
  EXPECT_TRUE(all_enabled());
  SearchAndOpen();
  EXPECT_TRUE(all_enabled());
  QTest::mouseClick(form_->Button1, Qt::LeftButton);
  EXPECT_TRUE(all_enabled());
}

// Uses a form with its own probe function, which gives a test a moment inside the search at which
// to act.
class NestedClicks : public PanelFixture {
 protected:
  void SetUp() override {
    // The base makes the folders and a first form; the assignment below replaces that form once
    // the new one is built.
    PanelFixture::SetUp();
    // A form whose probes let the test queue a click while the search probes.
    form_ = std::make_unique<TForm1>(PlacesForTest(), [this](const std::string& device) {
      // The exchange empties on_probe_ before calling what it held, so the action runs at the
      // first probe only, however many ports are probed.
      if (on_probe_) std::exchange(on_probe_, nullptr)();
      return serial::CanOpenExclusive(device);
    });
    form_->show();
    QApplication::processEvents();
  }
  std::function<void()> on_probe_;
};

TEST_F(NestedClicks, AnOpenClickQueuedDuringTheSearchRunsAfterTheProbing) {
  AddBoard("ttyUSB0");
  AddBoard("ttyUSB1");
  QTest::mouseClick(form_->sButton3, Qt::LeftButton);  // enables "Abrir Porta"
  ASSERT_TRUE(form_->sButton4->isEnabled());

  on_probe_ = [&] { PostClick(form_->sButton4); };
  QTest::mouseClick(form_->sButton3, Qt::LeftButton);

  // The queued click opened the port last named, the last one listed ...
  EXPECT_TRUE(form_->Connection().PortOpen());
  // Boards are numbered in the order they were added, so Board(1) is ttyUSB1.
  ASSERT_TRUE(Board(1).WaitForReceived(4, 2s));
  EXPECT_EQ(Board(1).Received(), "#TST");
  EXPECT_EQ(Board(0).Received(), "");
  EXPECT_EQ(PortListItems(),
            QStringList({"Portas COM:", QString::fromStdString(DevicePath("ttyUSB0")),
                         QString::fromStdString(DevicePath("ttyUSB1"))}));
  // ... and the search, ending after it, enabled "Abrir Porta" again.
  EXPECT_TRUE(form_->sButton4->isEnabled());
  EXPECT_TRUE(form_->sButton5->isEnabled());
  // The search ends by selecting the first port again, so the selection names ttyUSB0 while
  // ttyUSB1 is the one open.
  EXPECT_EQ(form_->Selection().PortName, DevicePath("ttyUSB0"));

  // Pressing it now closes that port and opens the selected one.
  QTest::mouseClick(form_->sButton4, Qt::LeftButton);
  EXPECT_TRUE(form_->Connection().PortOpen());
  ASSERT_TRUE(Board(0).WaitForReceived(4, 2s));
  EXPECT_EQ(Board(0).Received(), "#TST");
  EXPECT_FALSE(form_->sButton4->isEnabled());
  EXPECT_TRUE(form_->sButton5->isEnabled());
}

TEST_F(NestedClicks, ACloseClickQueuedDuringCloseDoesNotCloseTwice) {
  AddBoard("ttyUSB0");
  QTest::mouseClick(form_->sButton3, Qt::LeftButton);
  QTest::mouseClick(form_->sButton4, Qt::LeftButton);
  ASSERT_TRUE(form_->Connection().PortOpen());
  // Queued now, delivered while the close below lets messages run.
  PostClick(form_->sButton5);
  PostClick(form_->sButton3);
  // Called directly, so that both queued clicks are still waiting when the close begins.
  form_->sButton5Click();
  EXPECT_FALSE(form_->Connection().PortOpen());
  EXPECT_TRUE(form_->sButton4->isEnabled());
  EXPECT_FALSE(form_->sButton5->isEnabled());
  // Delivers whatever is still queued, then checks that none of it has opened the port again.
  PumpEventsFor(300ms);
  EXPECT_FALSE(form_->Connection().PortOpen());
}

TEST_F(NestedClicks, OpeningAPlaceholderFailsAndLeavesTheButtonsAfterTheClose) {
  AddBoard("ttyUSB0");
  QTest::mouseClick(form_->sButton3, Qt::LeftButton);
  QTest::mouseClick(form_->sButton4, Qt::LeftButton);
  ASSERT_TRUE(form_->Connection().PortOpen());
  form_->sComboBox1->setCurrentIndex(0);
  // The change handler is called by hand with the new text, so the test does not depend on which
  // signals setCurrentIndex() sends.
  form_->sComboBox1Change(form_->sComboBox1->currentText());
  // The button is disabled while a port is open, so it is enabled here to let the click through.
  // The click closes the open port before the new name fails, which is why the buttons end as
  // after a close.
  form_->sButton4->setEnabled(true);
  QTest::mouseClick(form_->sButton4, Qt::LeftButton);
  EXPECT_FALSE(form_->Connection().PortOpen());
  EXPECT_TRUE(form_->sButton4->isEnabled());
  EXPECT_FALSE(form_->sButton5->isEnabled());
}

}  // namespace
