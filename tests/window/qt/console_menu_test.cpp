// The console's context menu on the real window, offscreen: copying,
// selecting, clearing, saving the log and recording the traffic. The file
// dialogs are answered by the test; no modal dialog is ever opened.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QTest>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "os/posix/file_calls.h"
#include "sim/pseudo_terminal.h"
#include "tests/support/error_boxes.h"
#include "tests/support/event_pump.h"
#include "tests/support/pseudo_terminal_io.h"
#include "tests/support/traffic_record.h"
#include "tests/window/qt/panel_fixture.h"

using namespace relay::window;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using relay::testing::PumpEventsFor;
using relay::testing::PumpEventsUntil;

// One menu action carries both captions: this one while nothing is recorded, the other while a
// recording runs.
const QString kRecordText = QString::fromUtf8("Gravar tráfego em arquivo…");
const QString kStopText = QString::fromUtf8("Parar gravação");

// Binary mode, so that line breaks and control bytes compare exactly as they lie on disk. A file
// that cannot be opened gives an empty string, which then fails the caller's comparison.
std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

// Scripts the operator's side of each file dialog: a test queues its answers first, then triggers
// the action, and the handler set in SetUp takes them in order while noting what was asked.
class ConsoleMenuTest : public PanelFixture {
 protected:
  void SetUp() override {
    PanelFixture::SetUp();
    // The question is noted before the queue is looked at, so it counts even when no answer waits.
    // An empty queue fails the test and acts as a cancel, so the code under test still gets a
    // reply.
    form_->LogMenu().SetAskForFile([this](QWidget*, const FileQuestion& question) {
      questions_.push_back(question);
      std::optional<FileAnswer> answer;
      if (answers_.empty())
        ADD_FAILURE() << "asked for a file unexpectedly: " << question.caption.toStdString();
      else
        answer = answers_.front();
      if (!answers_.empty()) answers_.pop_front();
      return answer;
    });
  }

  // The next dialog's answer: a path and a filter, or a cancel.
  void Answer(const fs::path& path, int filter = 0) {
    answers_.push_back(FileAnswer{QString::fromStdString(path.string()), filter});
  }
  // A queued cancel is an entry without a value. It is not the same as an empty queue, which means
  // that the dialog was not expected at all.
  void Cancel() { answers_.push_back(std::nullopt); }

  // The event is sent, not posted, so it has been handled when this returns and the menu can be
  // examined at once. The caller closes the menu.
  QMenu* RightClick() {
    QWidget* viewport = form_->Console()->viewport();
    const QPoint at = viewport->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QCoreApplication::sendEvent(viewport, &event);
    return form_->Console()->ContextMenu();
  }
  // Separators are left out, so a comparison covers the captions and their order but not the
  // grouping.
  QStringList MenuTexts() {
    QStringList texts;
    for (QAction* action : form_->Console()->ContextMenu()->actions())
      if (!action->isSeparator()) texts << action->text();
    return texts;
  }
  // Compares the whole caption, so the record action has to be asked for by the text it bears at
  // that moment. No match records a failure and gives null.
  QAction* MenuAction(const QString& text) {
    for (QAction* action : form_->Console()->ContextMenu()->actions())
      if (action->text() == text) return action;
    ADD_FAILURE() << "no action " << text.toStdString();
    return nullptr;
  }
  // The record action as a right-click shows it.
  QAction* ShownRecordAction() {
    // Closed again at once, so that no popup stays open over the steps that follow.
    RightClick()->close();
    return form_->LogMenu().RecordAction();
  }

  // Plays the board on a pseudo-terminal of the test's own and opens it:
  // the test sends whatever bytes it likes.
  void OpenRawBoard() {
    // The link has to be there before the search runs, as the port is found by this name.
    fs::create_symlink(pty_.SlavePath(), Root() / "dev" / "ttyUSB0");
    ASSERT_NO_FATAL_FAILURE(SearchAndOpen());
    // Takes the opening's request off the line, so that a later read starts with what the test
    // itself caused. The console still shows these four characters, hence the "#TST" in front of
    // later expectations.
    ASSERT_EQ(relay::testing::ReadFromPort(pty_, 4, 2s), "#TST");
  }
  // A simulated board, opened, its answer to the opening's status request in.
  void OpenSimulatedBoard() {
    ASSERT_NO_FATAL_FAILURE(OpenBoard());
    // Eight characters: the four of "#TST" sent and four of the board's answer.
    ASSERT_TRUE(PumpEventsUntil([&] { return ConsoleText().size() == 8; })) << Text();
  }
  // As the operator does: the menu is shown, then the action chosen.
  void StartRecording(const fs::path& path) {
    // Queued before the trigger, because the action asks for its file while it is being triggered.
    Answer(path);
    RightClick()->close();
    form_->LogMenu().RecordAction()->trigger();
    ASSERT_TRUE(form_->Recording().Active());
  }
  QString ConsoleText() const { return form_->Console()->PlainText(); }
  std::string Text() const { return ConsoleText().toStdString(); }

  relay::sim::PseudoTerminal pty_;
  std::deque<std::optional<FileAnswer>> answers_;
  std::vector<FileQuestion> questions_;
};

TEST_F(ConsoleMenuTest, ARightClickOffersWhatATextPaneOffers) {
  // Looked at before any port is open, since whether recording is offered depends on that.
  QMenu* menu = RightClick();
  EXPECT_TRUE(menu->isVisible());
  EXPECT_EQ(MenuTexts(), QStringList({"Copiar", "Selecionar tudo", "Limpar",
                                      QString::fromUtf8("Salvar log como…"), kRecordText}));
  EXPECT_FALSE(MenuAction("Copiar")->isEnabled()) << "nothing is selected";
  EXPECT_TRUE(MenuAction("Limpar")->isEnabled());
  EXPECT_TRUE(form_->LogMenu().SaveAction()->isEnabled());
  EXPECT_FALSE(form_->LogMenu().RecordAction()->isEnabled()) << "no port is open";
  menu->close();

  ASSERT_NO_FATAL_FAILURE(OpenSimulatedBoard());
  EXPECT_TRUE(ShownRecordAction()->isEnabled());
  EXPECT_EQ(ShownRecordAction()->text(), kRecordText);
}

TEST_F(ConsoleMenuTest, CopySelectAllAndClear) {
  ASSERT_NO_FATAL_FAILURE(OpenRawBoard());
  // Only the first half of a reply. The "01" written after the clearing completes it to "@R01",
  // and the panel can show 1000 only if the half begun earlier was kept.
  relay::testing::WriteToPort(pty_, "@R");
  ASSERT_TRUE(PumpEventsUntil([&] { return ConsoleText() == "#TST@R"; })) << Text();

  // From position 1 up to but not including 5: of "#TST@R" that leaves out the "#" and the "R",
  // giving "TST@".
  form_->Console()->SetSelection(1, 5);
  RightClick()->close();
  EXPECT_TRUE(MenuAction("Copiar")->isEnabled());
  // Emptied first, so that the text found afterwards can only come from the copy.
  QGuiApplication::clipboard()->clear();
  MenuAction("Copiar")->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "TST@");

  MenuAction("Selecionar tudo")->trigger();
  EXPECT_EQ(form_->Console()->SelectedText(), "#TST@R");

  // As "CLEAR RX": the console empties, a reply already begun still counts.
  MenuAction("Limpar")->trigger();
  EXPECT_EQ(ConsoleText(), "");
  relay::testing::WriteToPort(pty_, "01");
  EXPECT_TRUE(PumpEventsUntil([&] { return Shown() == "1000"; })) << Shown();
  EXPECT_EQ(ConsoleText(), "01");
}

// Sent text, received text with a line break, control bytes shown as control
// pictures, and bytes beyond ASCII, through the whole byte path.
TEST_F(ConsoleMenuTest, SavesTheLogPlainOrMarkedWithDirections) {
  ASSERT_NO_FATAL_FAILURE(OpenRawBoard());
  // "\r\n" shows as one line break. 0x01, 0x1B and 0x7F become control pictures; 0x80 becomes the
  // euro sign and 0x81 the replacement character, as in Windows-1252, where 0x81 is unassigned.
  relay::testing::WriteToPort(pty_, "@TS0\r\nOK\x01\x1B\x7F\x80\x81\xE9\xFF");
  const QString received =
      QString::fromUtf16(u"@TS0\nOK\u2401\u241B\u2421\u20AC\uFFFD\u00E9\u00FF");
  ASSERT_TRUE(PumpEventsUntil([&] { return ConsoleText() == "#TST" + received; })) << Text();
  // Puts a second sent text right behind received text that ended without a line break. The plain
  // log runs them together; the marked one starts a new "TX" line at the change of direction.
  QTest::mouseClick(form_->StatusButton(), Qt::LeftButton);

  Answer(Root() / "plain.txt", relay::panel::LogActions::kPlainText);
  form_->LogMenu().SaveAction()->trigger();
  Answer(Root() / "logs" / "marked.txt", relay::panel::LogActions::kDirectionMarked);
  // Made after the answer is queued but before the trigger, which is when the path is first used.
  fs::create_directory(Root() / "logs");
  form_->LogMenu().SaveAction()->trigger();

  // toStdString gives UTF-8, so this also pins the file's encoding, and that the plain log gets no
  // line break added at its end.
  EXPECT_EQ(Contents(Root() / "plain.txt"), ("#TST" + received + "#TST").toStdString());
  EXPECT_EQ(Contents(Root() / "logs" / "marked.txt"),
            QString::fromUtf16(u"TX #TST\n"
                               u"RX @TS0\n"
                               u"RX OK\u2401\u241B\u2421\u20AC\uFFFD\u00E9\u00FF\n"
                               u"TX #TST\n")
                .toStdString());

  ASSERT_EQ(questions_.size(), 2u);
  EXPECT_EQ(questions_[0].caption, "Salvar log como");
  EXPECT_EQ(
      questions_[0].filters,
      QStringList({"Texto simples (*.txt)", QString::fromUtf8("Texto com direção TX/RX (*.txt)")}));
  EXPECT_EQ(questions_[0].folder, QDir::homePath());
  // The second question offers the folder of the first answer. The "logs" folder chosen in reply
  // to it could show only in a third.
  EXPECT_EQ(questions_[1].folder.toStdString(), Root().string()) << "the last folder is kept";
  EXPECT_EQ(questions_[1].filter, relay::panel::LogActions::kPlainText) << "and the last format";
}

TEST_F(ConsoleMenuTest, ACancelledDialogDoesNothing) {
  ASSERT_NO_FATAL_FAILURE(OpenSimulatedBoard());
  ErrorBoxes boxes;
  Cancel();
  form_->LogMenu().SaveAction()->trigger();
  Cancel();
  form_->LogMenu().RecordAction()->trigger();
  EXPECT_FALSE(form_->Recording().Active());
  EXPECT_TRUE(boxes.Shown().empty());
  // Both dialogs were really asked, so the quiet above is not that of an action that did nothing.
  EXPECT_EQ(questions_.size(), 2u);
  // The cancelled save left no folder behind to be offered next.
  EXPECT_EQ(questions_[1].folder, QDir::homePath());
}

TEST_F(ConsoleMenuTest, ASaveThatFailsKeepsTheOldFileAndSaysSoOnce) {
  // Gives the log some text; the console shows a sent command even with no port open.
  QTest::mouseClick(form_->StatusButton(), Qt::LeftButton);
  const fs::path log = Root() / "log.txt";
  std::ofstream(log) << "the old log";
  ErrorBoxes boxes;

  // A folder that is a file fails for every user, root too.
  std::ofstream(Root() / "not-a-folder") << "x";
  Answer(Root() / "not-a-folder" / "log.txt");
  form_->LogMenu().SaveAction()->trigger();
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].icon, QMessageBox::Critical);
  EXPECT_TRUE(
      boxes.Shown()[0].text.startsWith(QString::fromUtf8("Não foi possível salvar o log em")))
      << boxes.Shown()[0].text.toStdString();
  EXPECT_TRUE(boxes.Shown()[0].text.contains(QString::fromUtf8("a pasta não existe")));

  // The disk fails before the new file is complete.
  relay::os::FileCalls calls = relay::os::RealFileCalls();
  // Only the flush to disk fails, the other calls stay real. errno is set because the reason shown
  // to the operator depends on it.
  calls.fsync = [](int) {
    errno = EIO;
    return -1;
  };
  {
    // The inner braces limit the failing calls to this one save.
    relay::os::ScopedFileCalls failing(calls);
    Answer(log);
    form_->LogMenu().SaveAction()->trigger();
  }
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_TRUE(boxes.Shown()[1].text.contains(QString::fromUtf8("o disco não responde")));
  EXPECT_EQ(Contents(log), "the old log");
  // Looks for a leftover working file named after the log. The log itself does not match, as
  // "log.txt" has no dot in front.
  for (const auto& entry : fs::directory_iterator(Root()))
    EXPECT_EQ(entry.path().filename().string().find(".log.txt"), std::string::npos)
        << "left behind: " << entry.path();
}

TEST_F(ConsoleMenuTest, ASaveIntoAFolderWithoutWritePermissionKeepsTheOldFile) {
  if (geteuid() == 0)
    GTEST_SKIP() << "running as root, whom folder permissions do not stop; "
                    "ASaveThatFailsKeepsTheOldFileAndSaysSoOnce injects a failure instead";
  const fs::path folder = Root() / "read-only";
  fs::create_directory(folder);
  std::ofstream(folder / "log.txt") << "the old log";
  // Set after the old log is written. The folder can still be entered and read, but takes no new
  // entry; log.txt itself stays writable, so writing over it in place would succeed and fail this
  // test.
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
  ErrorBoxes boxes;
  QTest::mouseClick(form_->StatusButton(), Qt::LeftButton);
  Answer(folder / "log.txt");
  form_->LogMenu().SaveAction()->trigger();
  // Given back before the first fatal assertion, so that a failing test does not leave a folder
  // whose contents cannot be removed.
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_TRUE(boxes.Shown()[0].text.contains(QString::fromUtf8("sem permissão de escrita")));
  EXPECT_EQ(Contents(folder / "log.txt"), "the old log");
}

// A flood from the simulated board with a command sent amid it: every byte,
// each way, is in the file in order, whatever the console does with them.
TEST_F(ConsoleMenuTest, RecordsAFloodEveryByteInOrder) {
  ASSERT_NO_FATAL_FAILURE(OpenSimulatedBoard());
  const fs::path record = Root() / "traffic.txt";
  StartRecording(record);
  EXPECT_EQ(questions_.back().caption, QString::fromUtf8("Gravar tráfego em arquivo"));
  EXPECT_EQ(ShownRecordAction()->text(), kStopText);
  // Drops the eight characters of the opening, so that the console's size counts from the start of
  // the recording.
  MenuAction("Limpar")->trigger();

  const relay::sim::Flood flood = Board(0).StartFlood(40'000);
  // Part of the flood has arrived by now, so the command goes out after received bytes already on
  // record.
  ASSERT_TRUE(PumpEventsUntil([&] { return ConsoleText().size() > 10'000; }));
  QTest::mouseClick(form_->StatusButton(), Qt::LeftButton);
  // The flood, the "#TST" echoed amid it, and the board's answer after it.
  const auto whole = static_cast<qsizetype>(flood.bytes.size() + 8);
  // The bound tells a hang from a slow machine: an unoptimised sanitizer
  // build on two busy cores takes some 40 s over what an idle one does in 2.
  ASSERT_TRUE(PumpEventsUntil([&] { return ConsoleText().size() == whole; }, 2min))
      << ConsoleText().size() << " of " << whole;
  // The same action ends the recording without a dialog: no answer is queued, so a question here
  // would fail the test.
  form_->LogMenu().RecordAction()->trigger();
  EXPECT_FALSE(form_->Recording().Active());
  EXPECT_EQ(ShownRecordAction()->text(), kRecordText);

  std::string error;
  const auto lines = relay::testing::ParseTrafficRecord(Contents(record), error);
  EXPECT_EQ(error, "");
  // The answer comes last of all, so the console's last four characters are what the record must
  // hold after the flood.
  const std::string answer = ConsoleText().right(4).toStdString();
  EXPECT_EQ(relay::testing::BytesOf(lines, "RX"), flood.bytes + answer);
  EXPECT_EQ(relay::testing::BytesOf(lines, "TX"), "#TST");
  // Equal times are allowed, since neighbouring lines may fall on the same clock reading; only a
  // step back fails.
  for (std::size_t i = 1; i < lines.size(); ++i)
    ASSERT_LE(lines[i - 1].time, lines[i].time) << "line " << i;
}

TEST_F(ConsoleMenuTest, ClosingThePortOrTheWindowEndsTheRecordingComplete) {
  ASSERT_NO_FATAL_FAILURE(OpenRawBoard());
  StartRecording(Root() / "first.txt");
  relay::testing::WriteToPort(pty_, "@R01");
  // Waits for the bytes to arrive before closing, otherwise the port could close with them unread.
  ASSERT_TRUE(PumpEventsUntil([&] { return ConsoleText().endsWith("@R01"); }));
  QTest::mouseClick(form_->CloseButton(), Qt::LeftButton);
  EXPECT_FALSE(form_->Recording().Active());
  std::string error;
  // Read straight after the click with no events pumped, so the file has to be complete once the
  // port is closed.
  auto lines = relay::testing::ParseTrafficRecord(Contents(Root() / "first.txt"), error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(relay::testing::BytesOf(lines, "RX"), "@R01");
  // Empty, because the opening's "#TST" went out before the recording began.
  EXPECT_EQ(relay::testing::BytesOf(lines, "TX"), "");
  EXPECT_FALSE(ShownRecordAction()->isEnabled()) << "no port is open";

  QTest::mouseClick(form_->OpenButton(), Qt::LeftButton);
  ASSERT_EQ(relay::testing::ReadFromPort(pty_, 4, 2s), "#TST");
  EXPECT_FALSE(form_->Recording().Active()) << "a reopened port does not record by itself";
  StartRecording(Root() / "second.txt");
  QTest::mouseClick(form_->AllOnButton(), Qt::LeftButton);
  // Closes the window with the port open and the recording running, right after a command, which
  // must still reach the file.
  form_->close();
  EXPECT_FALSE(form_->Recording().Active());
  lines = relay::testing::ParseTrafficRecord(Contents(Root() / "second.txt"), error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(relay::testing::BytesOf(lines, "TX"), "#TX1");
}

TEST_F(ConsoleMenuTest, AWriteFailureMidRecordingIsShownOnceAndEndsIt) {
  if (!fs::is_character_file("/dev/full")) GTEST_SKIP() << "this system has no /dev/full";
  ASSERT_NO_FATAL_FAILURE(OpenSimulatedBoard());
  ErrorBoxes boxes;
  // This device opens normally but refuses each write as if the disk were full, so the recording
  // starts and fails only once traffic is written.
  StartRecording("/dev/full");
  QTest::mouseClick(form_->StatusButton(), Qt::LeftButton);
  ASSERT_TRUE(PumpEventsUntil([&] { return !boxes.Shown().empty(); }));
  EXPECT_FALSE(form_->Recording().Active());
  QTest::mouseClick(form_->StatusButton(), Qt::LeftButton);
  // Leaves time for a second box to turn up, which the count below would then catch.
  PumpEventsFor(300ms);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].icon, QMessageBox::Critical);
  EXPECT_TRUE(boxes.Shown()[0].text.contains(QString::fromUtf8("o disco está cheio")))
      << boxes.Shown()[0].text.toStdString();
  EXPECT_EQ(ShownRecordAction()->text(), kRecordText);
  EXPECT_TRUE(ShownRecordAction()->isEnabled());
  // Twelve bytes are three requests of four: one from the opening and one from each click, the
  // last sent after the recording had failed.
  EXPECT_TRUE(Board(0).WaitForReceived(12, 2s)) << "the panel goes on";
  EXPECT_EQ(Board(0).Received(), "#TST#TST#TST");
}

}  // namespace
