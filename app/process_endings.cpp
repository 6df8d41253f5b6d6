#include "app/process_endings.h"

#include <QCoreApplication>
#include <QWidget>
#include <cstdint>

#include "serial/last_resort_release.h"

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
    : window_(window), stop_signals_(std::make_unique<relay::os::StopSignals>()) {
  if (const int descriptor = stop_signals_->Descriptor(); descriptor >= 0) {
    stop_notifier_ = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
    connect(stop_notifier_.get(), &QSocketNotifier::activated, this,
            &ProcessEndings::TakeStopSignal);
  }
  relay::serial::ReleaseRememberedPortAsLastResort();
  QCoreApplication::instance()->installNativeEventFilter(this);
}

ProcessEndings::~ProcessEndings() {
  QCoreApplication::instance()->removeNativeEventFilter(this);
  // The notifier goes before the descriptor it watches.
  stop_notifier_.reset();
  stop_signals_.reset();
}

int ProcessEndings::ExitStatus(int loop_status) const {
  return stop_signal_ != 0 ? 128 + stop_signal_ : loop_status;
}

void ProcessEndings::TakeStopSignal() {
  const int taken = stop_signals_->Take();
  if (stop_signal_ == 0) stop_signal_ = taken;
  CloseWindow();
}

// Closing runs the window's close handler, which lets the port go; the loop
// is told to end as well, in case the window was already hidden.
void ProcessEndings::CloseWindow() {
  window_.close();
  QCoreApplication::exit(ExitStatus(0));
}

bool ProcessEndings::nativeEventFilter(const QByteArray& event_type, void* message, qintptr*) {
  if (event_type != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const X11DestroyNotify*>(message);
  if ((event->response_type & ~kX11SentEventBit) != kX11DestroyNotify) return false;
  if (event->window != static_cast<std::uint32_t>(window_.winId())) return false;
  CloseWindow();
  return false;
}
