/*
 * Gives each test a temporary folder tree, a form that looks for ports there and simulated boards
 * linked into it. The form is built first and boards are added later, so a test finds them by
 * searching. The helpers run the event loop while they wait, and turn lamps, lists and line
 * settings into values that are easy to compare.
 */
#include "tests/window/panel_fixture.h"

#include <fcntl.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QThread>
#include <cstdlib>
#include <cstring>

namespace fs = std::filesystem;

void PanelFixture::SetUp() {
  // An array and not a pointer to a literal, because mkdtemp writes the name it chose over the
  // X's.
  char tmpl[] = "/tmp/relay-panel-test-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  root_ = tmpl;
  places_ = {root_ / "dev", root_ / "ports"};
  fs::create_directory(places_.device_dir);
  fs::create_directory(places_.published_dir);
  // The mode of a new folder depends on the umask; this sets it to exactly owner-only access.
  fs::permissions(places_.published_dir, fs::perms::owner_all, fs::perm_options::replace);
  form_ = std::make_unique<TForm1>(places_);
  form_->show();
  QApplication::processEvents();
}

void PanelFixture::TearDown() {
  // The order matters: the form closes its port while the board's terminal still exists, then the
  // boards go, then the folder. A test may already have reset the form.
  if (form_) form_->close();
  form_.reset();
  boards_.clear();
  fs::remove_all(root_);
}

std::string PanelFixture::AddBoard(const std::string& name, sim::BoardOptions options) {
  boards_.push_back(std::make_unique<sim::SimulatedBoard>(options));
  const fs::path link = places_.device_dir / name;
  fs::create_symlink(boards_.back()->SlavePath(), link);
  return link.string();
}

std::string PanelFixture::DevicePath(const std::string& name) const {
  return (places_.device_dir / name).string();
}

// Tests the condition before the clock, so even a zero timeout checks it once.
bool PanelFixture::WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeout.count()) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
  return true;
}

void PanelFixture::Settle(std::chrono::milliseconds duration) {
  // The condition is never met, so events run for the whole duration and the result means nothing.
  WaitUntil([] { return false; }, duration);
}

std::string PanelFixture::Shown() const {
  std::string shown;
  for (int r = 0; r < relay::kRelayCount; ++r) {
    const QString caption = form_->RelayButton(r)->text();
    const bool on = form_->OnLamp(r)->isVisible(), off = form_->OffLamp(r)->isVisible();
    // Caption and both lamps must agree, or the digit is '?': "OFF" with only the on lamp visible
    // gives '1'.
    if (caption == "OFF" && on && !off)
      shown += '1';
    else if (caption == "ON" && !on && off)
      shown += '0';
    else
      shown += '?';
  }
  return shown;
}

QStringList PanelFixture::PortListItems() const {
  QStringList items;
  for (int i = 0; i < form_->PortList()->count(); ++i) items << form_->PortList()->itemText(i);
  return items;
}

termios PanelFixture::LineSettings(const std::string& device) {
  termios settings{};
  // O_NOCTTY keeps the terminal from becoming the test's controlling one, and O_NONBLOCK keeps
  // open() from waiting for a carrier.
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  EXPECT_GE(fd, 0) << device << ": " << std::strerror(errno);
  if (fd < 0) return settings;
  EXPECT_EQ(tcgetattr(fd, &settings), 0);
  ::close(fd);
  return settings;
}

bool SameSettings(const termios& a, const termios& b) {
  // Compared field by field, since the structure may hold padding that differs between equal
  // settings.
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}
