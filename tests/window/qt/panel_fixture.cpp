/*
 * Gives each test a window that looks for ports only in folders of the test's own, and the
 * operator's moves to drive it with. Boards are kept in the order they were added and are reached
 * through a link in the device folder or a published name. Searching, typing and picking go
 * through mouse and key events, so the widgets react as they do to a person; other helpers read
 * back what the window shows and how the line is set.
 */
#include "tests/window/qt/panel_fixture.h"

#include <fcntl.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QLineEdit>
#include <QTest>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "tests/support/event_pump.h"
#include "tests/support/relay_state.h"

using namespace relay::window;

namespace fs = std::filesystem;

void PanelFixture::SetUp() {
  places_ = {root_ / "dev", root_ / "ports", root_ / "sys", root_ / "by-id"};
  for (const fs::path& dir :
       {places_.device_dir, places_.published_dir, places_.sysfs_dir, places_.by_id_dir})
    fs::create_directory(dir);
  // The umask shapes the mode of a new folder; this makes it exactly 0700.
  fs::permissions(places_.published_dir, fs::perms::owner_all, fs::perm_options::replace);
  form_ = std::make_unique<TForm1>(places_);
  form_->show();
  QApplication::processEvents();
}

// The form goes first, so that it closes its port while the board is still there, and published
// names go before the boards they lead to. A test may already have reset the form.
void PanelFixture::TearDown() {
  if (form_) form_->close();
  form_.reset();
  published_.clear();
  boards_.clear();
}

std::string PanelFixture::AddBoard(const std::string& name, relay::sim::BoardOptions options) {
  boards_.push_back(std::make_unique<relay::sim::SimulatedBoard>(options));
  const fs::path link = places_.device_dir / name;
  // Throws if the name is taken, so each name can be linked once per test.
  fs::create_symlink(boards_.back()->SlavePath(), link);
  return link.string();
}

std::string PanelFixture::AddUsbBoard(const std::string& name,
                                      const relay::testing::UsbIdentity& identity) {
  const std::string link = AddBoard(name);
  relay::testing::AddTty(places_.sysfs_dir, boards_.back()->SlavePath(), name,
                         relay::testing::TtyLayout::kUsbSerial, identity);
  return link;
}

void PanelFixture::PublishBoard(const std::string& name) {
  boards_.push_back(std::make_unique<relay::sim::SimulatedBoard>());
  published_.push_back(std::make_unique<relay::sim::PublishedPort>(places_.published_dir, name,
                                                                   boards_.back()->SlavePath()));
}

std::string PanelFixture::DevicePath(const std::string& name) const {
  return (places_.device_dir / name).string();
}

void PanelFixture::SearchAndOpen() {
  QTest::mouseClick(form_->SearchButton(), Qt::LeftButton);
  ASSERT_TRUE(form_->OpenButton()->isEnabled()) << "the search found no port";
  QTest::mouseClick(form_->OpenButton(), Qt::LeftButton);
  ASSERT_TRUE(form_->Connection().PortOpen());
}

// Opens the first port listed, which may be another one if boards were linked in before.
void PanelFixture::OpenBoard(const std::string& name, relay::sim::BoardOptions options) {
  AddBoard(name, options);
  SearchAndOpen();
}

void PanelFixture::TypeInto(QComboBox* list, const QString& text) {
  QLineEdit* field = list->lineEdit();
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  // Typing an empty string sends no key and would leave the selected text in place.
  if (text.isEmpty())
    QTest::keyClick(field, Qt::Key_Backspace);
  else
    QTest::keyClicks(field, text);
  ASSERT_EQ(field->text(), text);
}

void PanelFixture::PickItem(QComboBox* list, int index) {
  list->showPopup();
  QAbstractItemView* view = list->view();
  ASSERT_TRUE(relay::testing::PumpEventsUntil([&] { return view->isVisible(); }));
  QTest::keyClick(view, Qt::Key_Home);
  // From the top, index 2 takes two presses of Down.
  for (int i = 0; i < index; ++i) QTest::keyClick(view, Qt::Key_Down);
  ASSERT_EQ(view->currentIndex().row(), index);
  QTest::keyClick(view, Qt::Key_Return);
  ASSERT_TRUE(relay::testing::PumpEventsUntil([&] { return !view->isVisible(); }));
  ASSERT_EQ(list->currentIndex(), index);
}

// A lamp counts as visible only while the window itself is shown.
std::string PanelFixture::Shown() const {
  std::string shown;
  for (int r = 0; r < relay::kRelayCount; ++r)
    shown +=
        relay::testing::ShownRelay(form_->RelayButton(r)->text().toStdString(),
                                   form_->OnLamp(r)->isVisible(), form_->OffLamp(r)->isVisible());
  return shown;
}

QStringList PanelFixture::PortListItems() const {
  QStringList items;
  for (int i = 0; i < form_->PortList()->count(); ++i) items << form_->PortList()->itemText(i);
  return items;
}

termios PanelFixture::LineSettings(const std::string& device) {
  termios settings{};
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  EXPECT_GE(fd, 0) << device << ": " << std::strerror(errno);
  // ASSERT cannot be used in a function that returns a value, so a failed open is recorded and
  // zeroed settings are returned.
  if (fd < 0) return settings;
  EXPECT_EQ(tcgetattr(fd, &settings), 0);
  ::close(fd);
  return settings;
}
