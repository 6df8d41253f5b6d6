/*
 * Clicks and types into a real window wired to simulated boards, then checks the widgets, the
 * console's text and colours, and the bytes the board received. PanelBehaviour covers searching,
 * opening, switching and closing; NestedClicks swaps in a form whose port probe runs a hook, so
 * that a click can land while a search or a close is still under way. Lamps and console follow a
 * board's reply only as events run, so the tests pump events until a condition holds before they
 * judge it. Board(i) counts boards in the order they were added, which need not be the order of
 * the port list.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>

#include "sim/pluggable_board.h"
#include "tests/support/error_boxes.h"
#include "tests/support/event_pump.h"
#include "tests/support/line_settings.h"
#include "tests/support/post_click.h"
#include "tests/support/process_probe.h"
#include "tests/window/qt/panel_fixture.h"

using namespace relay::window;

namespace {

using namespace std::chrono_literals;
using relay::testing::PostClick;
using relay::testing::PumpEventsFor;
using relay::testing::PumpEventsUntil;
using relay::testing::SameSettings;

// The colour tells the direction of a console run: purple for what the panel sends, green for what
// the board answers.
const QRgb kPurple = relay::ConsoleSent.rgb;
const QRgb kGreen = relay::ConsoleReceived.rgb;

class PanelBehaviour : public PanelFixture {
 protected:
  // Sent and received text run together here with no separator, as in "#TST@TSJ"; Runs() is what
  // tells them apart.
  QString ConsoleText() const { return form_->Console()->PlainText(); }
};

TEST_F(PanelBehaviour, SearchListsPortsInOrderAndPreselectsTheFirst) {
  AddBoard("ttyS4");
  AddBoard("ttyUSB1");
  AddBoard("ttyS12");
  // Named so that it would head the list, before ttyUSB1, if the search went by name alone.
  std::ofstream(Root() / "dev" / "ttyUSB0") << "a file is no port";

  QTest::mouseClick(form_->SearchButton(), Qt::LeftButton);

  // The USB port comes before the ttyS ones, and numbers are compared as numbers: as plain text
  // "ttyS12" would sort before "ttyS4".
  EXPECT_EQ(PortListItems(),
            QStringList({"Portas COM:", QString::fromStdString(DevicePath("ttyUSB1")),
                         QString::fromStdString(DevicePath("ttyS4")),
                         QString::fromStdString(DevicePath("ttyS12"))}));
  // Item 0 is the placeholder, so 1 is the first real port.
  EXPECT_EQ(form_->PortList()->currentIndex(), 1);
  EXPECT_EQ(form_->Selection().PortName, DevicePath("ttyUSB1"));
  EXPECT_EQ(form_->BaudList()->currentText(), "115200");
  EXPECT_EQ(form_->Selection().BaudText, "115200");
  EXPECT_TRUE(form_->SearchButton()->isEnabled());
  EXPECT_TRUE(form_->OpenButton()->isEnabled());
  EXPECT_FALSE(form_->CloseButton()->isEnabled());
}

TEST_F(PanelBehaviour, SearchWithNoPortListsOnlyThePlaceholder) {
  QTest::mouseClick(form_->SearchButton(), Qt::LeftButton);
  EXPECT_EQ(PortListItems(), QStringList({"Portas COM:"}));
  // The placeholder is in the list but not selected, so the edit field stays empty and so does the
  // selected name.
  EXPECT_EQ(form_->PortList()->currentText(), "");
  EXPECT_EQ(form_->Selection().PortName, "");
  EXPECT_FALSE(form_->OpenButton()->isEnabled());
}

// The search enables "Abrir Porta" when it finds a port and never disables
// it: a search that finds nothing leaves the button as the last one did.
TEST_F(PanelBehaviour, ASearchThatFindsNothingLeavesTheOpenButtonAsItWas) {
  const std::string link = AddBoard("ttyUSB0");
  QTest::mouseClick(form_->SearchButton(), Qt::LeftButton);
  ASSERT_TRUE(form_->OpenButton()->isEnabled());
  // Only the link goes; the board behind it still runs, but the device folder no longer names it.
  std::filesystem::remove(link);

  QTest::mouseClick(form_->SearchButton(), Qt::LeftButton);

  EXPECT_EQ(PortListItems(), QStringList({"Portas COM:"}));
  EXPECT_TRUE(form_->OpenButton()->isEnabled());
}

TEST_F(PanelBehaviour, OpeningAsksForStatusAndTheLampsFollowTheBoard) {
  // The leftmost of the four mask bits is relay 0: 0b1010 has relays 0 and 2 on, and Shown(),
  // which also starts with relay 0, gives "1010".
  ASSERT_NO_FATAL_FAILURE(OpenBoard("ttyUSB0", {.initial_mask = 0b1010}));
  EXPECT_FALSE(form_->OpenButton()->isEnabled());
  EXPECT_TRUE(form_->CloseButton()->isEnabled());
  // A command is four bytes long. The board reads them in its own time, so the comparison below
  // must wait until all four are in.
  ASSERT_TRUE(Board(0).WaitForReceived(4, 2s));
  EXPECT_EQ(Board(0).Received(), "#TST");
  EXPECT_TRUE(PumpEventsUntil([&] { return Shown() == "1010"; })) << Shown();
  EXPECT_EQ(ConsoleText(), "#TST@TSJ");
  const auto runs = form_->Console()->Runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0], std::make_pair(QString("#TST"), kPurple));
  EXPECT_EQ(runs[1], std::make_pair(QString("@TSJ"), kGreen));
}

TEST_F(PanelBehaviour, EachRelayButtonSwitchesItsRelayThroughTheBoard) {
  ASSERT_NO_FATAL_FAILURE(OpenBoard());
  // The open sends a status request of its own. Its answer has to be in before the first click, or
  // it could set the lamps again after that click's reply.
  ASSERT_TRUE(PumpEventsUntil([&] { return ConsoleText().endsWith("@TX0"); }));
  // Entry r is the state after relays 0 to r were clicked: for r = 1, "1100" on the way up and
  // "0011" on the way down.
  const char* on[] = {"1000", "1100", "1110", "1111"};
  const char* off[] = {"0111", "0011", "0001", "0000"};
  for (int r = 0; r < 4; ++r) {
    QTest::mouseClick(form_->RelayButton(r), Qt::LeftButton);
    EXPECT_TRUE(PumpEventsUntil([&] { return Shown() == on[r]; })) << r << ' ' << Shown();
    // The caption names what the next click does, so a relay that is on reads "OFF".
    EXPECT_EQ(form_->RelayButton(r)->text(), "OFF");
  }
  for (int r = 0; r < 4; ++r) {
    QTest::mouseClick(form_->RelayButton(r), Qt::LeftButton);
    EXPECT_TRUE(PumpEventsUntil([&] { return Shown() == off[r]; })) << r << ' ' << Shown();
  }
  // "#R" is followed by the relay's digit and 1 for on or 0 for off, so "#R21" switches relay 2
  // on. The single #TST shows that the lamps follow each command's own reply, with no further
  // status request.
  EXPECT_EQ(Board(0).Received(), "#TST#R01#R11#R21#R31#R00#R10#R20#R30");
}

TEST_F(PanelBehaviour, AllOnAndAllOff) {
  ASSERT_NO_FATAL_FAILURE(OpenBoard());
  QTest::mouseClick(form_->AllOnButton(), Qt::LeftButton);
  EXPECT_TRUE(PumpEventsUntil([&] { return Shown() == "1111"; }));
  QTest::mouseClick(form_->AllOffButton(), Qt::LeftButton);
  EXPECT_TRUE(PumpEventsUntil([&] { return Shown() == "0000" && ConsoleText().endsWith("@TX0"); }));
  // One command switches all four relays; no "#R" command is sent for any of them.
  EXPECT_EQ(Board(0).Received(), "#TST#TX1#TX0");
}

// A board unplugged while its port is open, and plugged back, as on a bench.
TEST_F(PanelBehaviour, AnUnpluggedBoardIsWaitedForAndOpenedAgainByItself) {
  // This board lies in the published-ports folder and belongs to the test, not to the fixture, so
  // it is reached through board.Board() and not through Board(0).
  relay::sim::PluggableBoard board({}, {Root() / "ports", "board", std::nullopt});
  ASSERT_NO_FATAL_FAILURE(SearchAndOpen());
  QTest::mouseClick(form_->AllOnButton(), Qt::LeftButton);
  ASSERT_TRUE(PumpEventsUntil([&] { return Shown() == "1111"; }));

  board.Unplug();
  ASSERT_TRUE(PumpEventsUntil([&] { return form_->Connection().Lost(); }));
  // A lost port still counts as held: the operator can close it but not open another, and the
  // buttons stay as they were after the open.
  EXPECT_TRUE(form_->CloseButton()->isEnabled());
  EXPECT_FALSE(form_->OpenButton()->isEnabled());
  // The lamps still show "1111" from before the loss, so a click on relay 0 asks for off.
  QTest::mouseClick(form_->RelayButton(0), Qt::LeftButton);
  EXPECT_TRUE(ConsoleText().endsWith("#R00"));  // echoed, though nothing can be written
  // Waiting for the board to come back must not be a busy loop: the process may use less than a
  // tenth of a processor over half a second.
  EXPECT_LT(relay::testing::CpuShareWhileSleeping(500ms), 0.10);

  // Back with its relays off, as after a loss of power: asked without a click.
  board.Replug();
  EXPECT_TRUE(PumpEventsUntil([&] { return Shown() == "0000"; })) << Shown();
  // The record starts afresh with the replugged board, so the earlier #TX1 is not in it. That #R00
  // is missing too shows that the click made during the loss was dropped, not kept and sent late.
  EXPECT_EQ(board.Board().Received(), "#TST");
  EXPECT_TRUE(ConsoleText().endsWith("#TST@TX0"));

  // Closed while lost: no reopening later.
  board.Unplug();
  // The close has to meet a port already known to be lost; without this wait it could be an
  // ordinary close of a port still thought to be there.
  ASSERT_TRUE(PumpEventsUntil([&] { return form_->Connection().Lost(); }));
  QTest::mouseClick(form_->CloseButton(), Qt::LeftButton);
  EXPECT_FALSE(form_->Connection().PortOpen());
  board.Replug();
  // Gives a reopening that should not happen the time to happen, with events running, before the
  // checks below.
  PumpEventsFor(500ms);
  EXPECT_FALSE(form_->Connection().PortOpen());
  EXPECT_EQ(board.Board().Received(), "");
  EXPECT_TRUE(form_->OpenButton()->isEnabled());
}

TEST_F(PanelBehaviour, StatusWithNoPortOpenIsLoggedButNotSent) {
  AddBoard("ttyUSB0");
  QTest::mouseClick(form_->StatusButton(), Qt::LeftButton);
  EXPECT_EQ(ConsoleText(), "#TST");
  EXPECT_EQ(form_->Console()->Runs().front().second, kPurple);
  // The same kind of wait: an empty record proves something only after a byte wrongly sent has had
  // time to arrive.
  PumpEventsFor(200ms);
  EXPECT_EQ(Board(0).Received(), "");
}

TEST_F(PanelBehaviour, ATypedPathThatWasNotListedOpens) {
  AddBoard("ttyUSB0");
  // Not in the device folder, so no search lists it.
  const std::string hidden = AddBoard("elsewhere");
  const std::string path = (Root() / "board-link").string();
  // Renaming moves the link itself, which still leads to the same board, Board(1).
  std::filesystem::rename(hidden, path);
  QTest::mouseClick(form_->SearchButton(), Qt::LeftButton);
  // The placeholder and ttyUSB0: the moved board is not listed, so the open below can reach it
  // only by the typed path.
  ASSERT_EQ(PortListItems().size(), 2);

  ASSERT_NO_FATAL_FAILURE(TypeInto(form_->PortList(), QString::fromStdString(path)));
  ASSERT_NO_FATAL_FAILURE(TypeInto(form_->BaudList(), "9600"));
  EXPECT_EQ(form_->Selection().PortName, path);
  EXPECT_EQ(form_->Selection().BaudText, "9600");

  QTest::mouseClick(form_->OpenButton(), Qt::LeftButton);
  EXPECT_TRUE(form_->Connection().PortOpen());
  // Speed, parity, data bits and stop bits. Only the speed comes from the operator's choice here.
  EXPECT_EQ(form_->Connection().ModeString(), "9600,N,8,1");
  EXPECT_TRUE(Board(1).WaitForReceived(4, 2s));
  EXPECT_EQ(Board(0).Received(), "") << "the listed port opened";
}

// The list shows a name with the byte that is not UTF-8 replaced, and the
// exact bytes open the port.
TEST_F(PanelBehaviour, APortNamedInBytesThatAreNotUtf8IsListedAndOpens) {
  // The byte 0xFF occurs in no valid UTF-8 text, so it is lost once the name becomes a QString.
  // Opening by the text shown would look for a file that does not exist.
  PublishBoard("board-\xff");
  QTest::mouseClick(form_->SearchButton(), Qt::LeftButton);
  ASSERT_EQ(PortListItems().size(), 2);
  EXPECT_EQ(PortListItems()[1],
            QString::fromStdString((Root() / "ports").string()) + "/board-\uFFFD");
  QTest::mouseClick(form_->OpenButton(), Qt::LeftButton);
  EXPECT_TRUE(form_->Connection().PortOpen());
  EXPECT_TRUE(Board(0).WaitForReceived(4, 5s));
  EXPECT_EQ(Board(0).Received(), "#TST");
}

// Typed, or the list's placeholder picked: each is what "Abrir Porta" tries.
TEST_F(PanelBehaviour, AMissingOrNonTerminalPathOpensNothingAndChangesNothing) {
  // The board is there so that the search enables "Abrir Porta", and so that opening the listed
  // port in place of the typed one would leave a #TST in its record.
  AddBoard("ttyUSB0");
  std::ofstream(Root() / "plain-file") << "x";
  QTest::mouseClick(form_->SearchButton(), Qt::LeftButton);
  ASSERT_TRUE(form_->OpenButton()->isEnabled());
  // In turn: nothing at the path, a regular file, a device that is no terminal, and no text at
  // all.
  const std::string typed[] = {(Root() / "no-such-device").string(),
                               (Root() / "plain-file").string(), "/dev/null", ""};
  auto open_changes_nothing = [&](const std::string& path) {
    // Checked before the click, so that a failed open is known to be about this path and not an
    // earlier one.
    EXPECT_EQ(form_->Selection().PortName, path);
    QTest::mouseClick(form_->OpenButton(), Qt::LeftButton);
    EXPECT_FALSE(form_->Connection().PortOpen()) << path;
    EXPECT_TRUE(form_->OpenButton()->isEnabled()) << path;
    EXPECT_FALSE(form_->CloseButton()->isEnabled()) << path;
  };
  for (const std::string& path : typed) {
    ASSERT_NO_FATAL_FAILURE(TypeInto(form_->PortList(), QString::fromStdString(path)));
    open_changes_nothing(path);
  }
  ASSERT_NO_FATAL_FAILURE(PickItem(form_->PortList(), 0));
  open_changes_nothing("Portas COM:");
  // An open that succeeds echoes #TST, so an empty console means that no attempt got as far as the
  // status request.
  EXPECT_EQ(ConsoleText(), "");
  EXPECT_EQ(Board(0).Received(), "");
}

// A panel started from the desktop's menu has no terminal to read: why the
// open failed is the port list's hint, for the eye and the screen reader,
// until an open succeeds.
TEST_F(PanelBehaviour, AFailedOpenIsThePortListsHintUntilAnOpenSucceeds) {
  AddBoard("ttyUSB0");
  QTest::mouseClick(form_->SearchButton(), Qt::LeftButton);
  EXPECT_EQ(form_->PortList()->toolTip(), "");
  const std::string missing = (Root() / "no-such-device").string();
  ASSERT_NO_FATAL_FAILURE(TypeInto(form_->PortList(), QString::fromStdString(missing)));
  QTest::mouseClick(form_->OpenButton(), Qt::LeftButton);
  ASSERT_FALSE(form_->Connection().PortOpen());
  const QString hint =
      QString::fromStdString("Não foi possível abrir " + missing +
                             ": a porta não existe (o cabo ou o adaptador está ligado?)");
  EXPECT_EQ(form_->PortList()->toolTip(), hint);
  // The description sits on the edit field inside the list, not on the list itself.
  EXPECT_EQ(form_->PortList()->lineEdit()->accessibleDescription(), hint);
  EXPECT_EQ(ConsoleText(), "");

  ASSERT_NO_FATAL_FAILURE(PickItem(form_->PortList(), 1));
  QTest::mouseClick(form_->OpenButton(), Qt::LeftButton);
  ASSERT_TRUE(form_->Connection().PortOpen());
  EXPECT_EQ(form_->PortList()->toolTip(), "");
  EXPECT_EQ(form_->PortList()->lineEdit()->accessibleDescription(), "");
}

// A list already at the item a search selects keeps the text it shows, even
// one the operator typed; a list at another item shows the item.
TEST_F(PanelBehaviour, SearchKeepsATypedBaudOnlyWhenTheListIsAlreadyAtTheFastestRate) {
  AddBoard("ttyUSB0");
  auto type_baud = [&](const QString& baud) {
    ASSERT_NO_FATAL_FAILURE(TypeInto(form_->BaudList(), baud));
    ASSERT_EQ(form_->Selection().BaudText, baud.toStdString());
  };

  // No baud item is selected before the first search, so selecting the last one is a change of
  // item and replaces the typed text.
  type_baud("250000");
  QTest::mouseClick(form_->SearchButton(), Qt::LeftButton);
  EXPECT_EQ(form_->BaudList()->currentText(), "115200") << "from no item to the last";
  EXPECT_EQ(form_->Selection().BaudText, "115200");

  ASSERT_EQ(form_->BaudList()->currentIndex(), 7);
  // Typing leaves the current index at 7. The next search selects 7 again, which changes nothing,
  // and so the typed 250000 stays.
  type_baud("250000");
  QTest::mouseClick(form_->SearchButton(), Qt::LeftButton);
  EXPECT_EQ(form_->BaudList()->currentIndex(), 7);
  EXPECT_EQ(form_->BaudList()->currentText(), "250000");
  EXPECT_EQ(form_->Selection().BaudText, "250000");
  EXPECT_EQ(form_->Selection().PortName, DevicePath("ttyUSB0")) << "the port list changed item";

  QTest::mouseClick(form_->OpenButton(), Qt::LeftButton);
  ASSERT_TRUE(form_->Connection().PortOpen());
  // The typed speed reaches the line, although the list's current item is still 115200.
  EXPECT_EQ(form_->Connection().ModeString(), "250000,N,8,1");
}

TEST_F(PanelBehaviour, SearchWhileOpenClosesThePortAndListsItAgain) {
  ASSERT_NO_FATAL_FAILURE(OpenBoard());
  QTest::mouseClick(form_->SearchButton(), Qt::LeftButton);
  // The search closes the port and only preselects it again; opening it takes another click.
  EXPECT_FALSE(form_->Connection().PortOpen());
  EXPECT_EQ(PortListItems(),
            QStringList({"Portas COM:", QString::fromStdString(DevicePath("ttyUSB0"))}));
  EXPECT_TRUE(form_->OpenButton()->isEnabled());
  EXPECT_FALSE(form_->CloseButton()->isEnabled());
}

TEST_F(PanelBehaviour, CloseRestoresTheLineSettings) {
  const std::string device = AddBoard("ttyUSB0");
  // Taken before the panel touches the line. Settings belong to the terminal and not to a
  // descriptor, so a later look through another descriptor sees what the panel left behind.
  const termios before = LineSettings(device);
  ASSERT_NO_FATAL_FAILURE(SearchAndOpen());
  QTest::mouseClick(form_->CloseButton(), Qt::LeftButton);
  EXPECT_FALSE(form_->Connection().PortOpen());
  EXPECT_TRUE(form_->OpenButton()->isEnabled());
  EXPECT_FALSE(form_->CloseButton()->isEnabled());
  EXPECT_TRUE(SameSettings(LineSettings(device), before));
}

TEST_F(PanelBehaviour, ClosingTheWindowWithAPortOpenIsPromptAndRestoresTheLine) {
  const std::string device = AddBoard("ttyUSB0");
  const termios before = LineSettings(device);
  ASSERT_NO_FATAL_FAILURE(SearchAndOpen());
  QElapsedTimer timer;
  timer.start();
  form_->close();
  const qint64 elapsed = timer.elapsed();
  // The lower bound sits a little under 250 ms to leave room for timer slack.
  EXPECT_GE(elapsed, 200) << "the reader is given its quarter second";
  EXPECT_LT(elapsed, 2000) << "and the window does not hang";
  EXPECT_TRUE(SameSettings(LineSettings(device), before));
  // Leaves TearDown no form to close a second time.
  form_.reset();
}

TEST_F(PanelBehaviour, ClosingTheWindowWithNoPortEverOpenedIsImmediate) {
  QElapsedTimer timer;
  timer.start();
  form_->close();
  // Just under the quarter second, so that one full wait would fail the test.
  EXPECT_LT(timer.elapsed(), 240) << "no quarter-second wait for a reader that never was";
}

TEST_F(PanelBehaviour, RelayButtonsAndClearAreAlwaysEnabled) {
  AddBoard("ttyUSB0");
  auto all_enabled = [&] {
    for (int r = 0; r < relay::kRelayCount; ++r)
      if (!form_->RelayButton(r)->isEnabled()) return false;
    for (QWidget* w :
         {form_->AllOnButton(), form_->AllOffButton(), form_->StatusButton(), form_->ClearButton()})
      if (!w->isEnabled()) return false;
    return true;
  };
  EXPECT_TRUE(all_enabled());
  ASSERT_NO_FATAL_FAILURE(SearchAndOpen());
  EXPECT_TRUE(all_enabled());
  QTest::mouseClick(form_->ClearButton(), Qt::LeftButton);
  EXPECT_TRUE(all_enabled());
}

// Tests in which one handler runs inside another, because a search or a close lets queued messages
// run before it has finished.
class NestedClicks : public PanelFixture {
 protected:
  void SetUp() override {
    PanelFixture::SetUp();
    // A form whose probes let the test queue a click while the search probes.
    form_ = std::make_unique<TForm1>(PlacesForTest(), [this](const std::string& device) {
      // The hook is emptied before it is called, so it runs for one probe only, even if it throws
      // or leads to another probe.
      if (on_probe_) std::exchange(on_probe_, nullptr)();
      return relay::serial::CanOpenExclusive(device);
    });
    form_->show();
    QApplication::processEvents();
  }

  // The one way the operator finds "Abrir Porta" enabled with a port open: a
  // click on it queued while a search probes opens the port last named (the
  // last one listed), and the search, ending after it, enables it again.
  void OpenWhileSearching() {
    QTest::mouseClick(form_->SearchButton(), Qt::LeftButton);  // enables "Abrir Porta"
    ASSERT_TRUE(form_->OpenButton()->isEnabled());
    // The click is posted, not made: its handler runs once the search lets messages run, not
    // inside the probe.
    on_probe_ = [&] { PostClick(form_->OpenButton()); };
    QTest::mouseClick(form_->SearchButton(), Qt::LeftButton);
    ASSERT_TRUE(form_->Connection().PortOpen());
    ASSERT_TRUE(form_->OpenButton()->isEnabled());
  }

  // Empty means that probes go straight to the real check. TearDown destroys the form before this
  // member goes.
  std::function<void()> on_probe_;
};

TEST_F(NestedClicks, AnOpenClickQueuedDuringTheSearchRunsAfterTheProbing) {
  AddBoard("ttyUSB0");
  // With two boards the last one listed and the one preselected differ, so it shows which of them
  // the queued click opened.
  AddBoard("ttyUSB1");
  ASSERT_NO_FATAL_FAILURE(OpenWhileSearching());

  // The queued click opened the port last named, the last one listed ...
  ASSERT_TRUE(Board(1).WaitForReceived(4, 2s));
  EXPECT_EQ(Board(1).Received(), "#TST");
  EXPECT_EQ(Board(0).Received(), "");
  EXPECT_EQ(PortListItems(),
            QStringList({"Portas COM:", QString::fromStdString(DevicePath("ttyUSB0")),
                         QString::fromStdString(DevicePath("ttyUSB1"))}));
  // ... and the search, ending after it, enabled "Abrir Porta" again.
  EXPECT_TRUE(form_->CloseButton()->isEnabled());
  // The selection now names a port other than the open one, which is Board(1)'s.
  EXPECT_EQ(form_->Selection().PortName, DevicePath("ttyUSB0"));

  // Pressing it now closes that port and opens the selected one.
  QTest::mouseClick(form_->OpenButton(), Qt::LeftButton);
  EXPECT_TRUE(form_->Connection().PortOpen());
  ASSERT_TRUE(Board(0).WaitForReceived(4, 2s));
  EXPECT_EQ(Board(0).Received(), "#TST");
  EXPECT_FALSE(form_->OpenButton()->isEnabled());
  EXPECT_TRUE(form_->CloseButton()->isEnabled());
}

TEST_F(NestedClicks, ACloseClickQueuedDuringCloseDoesNotCloseTwice) {
  ASSERT_NO_FATAL_FAILURE(OpenBoard());
  // Queued now, delivered while the close below lets messages run.
  PostClick(form_->CloseButton());
  PostClick(form_->SearchButton());
  QTest::mouseClick(form_->CloseButton(), Qt::LeftButton);
  EXPECT_FALSE(form_->Connection().PortOpen());
  EXPECT_TRUE(form_->OpenButton()->isEnabled());
  EXPECT_FALSE(form_->CloseButton()->isEnabled());
  // Runs whatever is still queued; neither click may open the port again.
  PumpEventsFor(300ms);
  EXPECT_FALSE(form_->Connection().PortOpen());
}

TEST_F(NestedClicks, OpeningAPlaceholderFailsAndLeavesTheButtonsAfterTheClose) {
  AddBoard("ttyUSB0");
  ASSERT_NO_FATAL_FAILURE(OpenWhileSearching());
  ASSERT_NO_FATAL_FAILURE(PickItem(form_->PortList(), 0));
  ASSERT_EQ(form_->Selection().PortName, "Portas COM:");
  QTest::mouseClick(form_->OpenButton(), Qt::LeftButton);
  // The open sequence closes the held port before it tries the new name, so a failed open here
  // ends with nothing open.
  EXPECT_FALSE(form_->Connection().PortOpen());
  EXPECT_TRUE(form_->OpenButton()->isEnabled());
  EXPECT_FALSE(form_->CloseButton()->isEnabled());
}

TEST_F(NestedClicks, AFailureNestedInTheOpenSequencesCloseIsShownOnceAndTheOpenGoesOn) {
  AddBoard("ttyUSB0");
  ASSERT_NO_FATAL_FAILURE(OpenWhileSearching());
  // The first #TST has to be in before the reopening, so that the eight bytes awaited at the end
  // are two whole commands.
  ASSERT_TRUE(Board(0).WaitForReceived(4, 2s));
  ErrorBoxes boxes;
  // Queued now, so it runs while the open sequence's close lets messages run.
  // The probe's button is never shown, so no mouse can click it.
  bool probed_while_open = false;
  on_probe_ = [&] {
    // Noted before the throw: true proves that this handler ran inside the open sequence, before
    // its close had let go of the port.
    probed_while_open = form_->Connection().PortOpen();
    throw std::runtime_error("Porta ocupada");
  };
  QMetaObject::invokeMethod(form_->ProbeButton(), &QPushButton::click, Qt::QueuedConnection);

  EXPECT_NO_THROW(QTest::mouseClick(form_->OpenButton(), Qt::LeftButton));
  EXPECT_TRUE(probed_while_open);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  // The box shows the exception's text with a full stop added.
  EXPECT_EQ(boxes.Shown()[0].text, "Porta ocupada.");
  // The failure was the nested handler's alone: the close and the open went on.
  EXPECT_TRUE(form_->Connection().PortOpen());
  EXPECT_FALSE(form_->OpenButton()->isEnabled());
  EXPECT_TRUE(form_->CloseButton()->isEnabled());
  ASSERT_TRUE(Board(0).WaitForReceived(8, 2s));
  EXPECT_EQ(Board(0).Received(), "#TST#TST");
}

}  // namespace
