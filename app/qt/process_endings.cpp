#include "app/qt/process_endings.h"

#include <QCoreApplication>
#include <QWidget>
#include <cstdint>

#include "serial/last_resort_release.h"

namespace relay::app {
namespace {

// X11's DestroyNotify as it comes off the wire (the X protocol's fixed
// 32-byte event); Qt hands native events over in this form.
struct X11DestroyNotify {
  std::uint8_t response_type;
  std::uint8_t pad0;
  std::uint16_t sequence;
  std::uint32_t event;
  std::uint32_t window;
};
constexpr std::uint8_t kX11DestroyNotify = 17;
constexpr std::uint8_t kX11SentEventBit = 0x80;

}  // namespace

ProcessEndings::ProcessEndings(QWidget& window)
    : window_(window),
      stop_notifier_(static_cast<qintptr>(stop_requests_.Wake()), QSocketNotifier::Read) {
  connect(&stop_notifier_, &QSocketNotifier::activated, this, &ProcessEndings::CloseWindow);
  relay::serial::ReleaseRememberedPortAsLastResort();
  QCoreApplication::instance()->installNativeEventFilter(this);
}

ProcessEndings::~ProcessEndings() { QCoreApplication::instance()->removeNativeEventFilter(this); }

int ProcessEndings::ExitStatus(int loop_status) const {
  return stop_requests_.ExitStatus(loop_status);
}

// Closing runs the window's close handler, which lets the port go; the loop
// is told to end as well, in case the window was already hidden. The wake
// descriptor stays readable, so the notifier is turned off first.
void ProcessEndings::CloseWindow() {
  stop_notifier_.setEnabled(false);
  window_.close();
  QCoreApplication::exit(ExitStatus(0));
}

// Closed here, not at the notifier's turn: before Qt itself handles the
// window's destruction, as a close from outside always was.
bool ProcessEndings::nativeEventFilter(const QByteArray& event_type, void* message, qintptr*) {
  if (event_type != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const X11DestroyNotify*>(message);
  if ((event->response_type & ~kX11SentEventBit) != kX11DestroyNotify) return false;
  if (event->window != static_cast<std::uint32_t>(window_.winId())) return false;
  stop_requests_.NoteDisplayLost();
  CloseWindow();
  return false;
}

}  // namespace relay::app
