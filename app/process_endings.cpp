#include "app/process_endings.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QWidget>
#include <cerrno>
#include <cstdint>
#include <system_error>

#include "serial/last_resort_release.h"
#include "serial/retry_on_interrupt.h"

namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

// The pipe from the stop signals' handler to the event loop.
int stop_pipe[2] = {-1, -1};

void OnStopSignal(int signal_number) {
  const int saved_errno = errno;
  const auto byte = static_cast<std::uint8_t>(signal_number);
  // A full pipe already holds a stop request: dropping this one loses nothing.
  [[maybe_unused]] const ssize_t ignored = ::write(stop_pipe[1], &byte, 1);
  errno = saved_errno;
}

void Handle(int signal_number, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  if (::sigaction(signal_number, &action, nullptr) != 0)
    throw std::system_error(errno, std::generic_category(), "sigaction");
}

void OpenStopPipe() {
  if (::pipe2(stop_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
    throw std::system_error(errno, std::generic_category(), "pipe2");
}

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

ProcessEndings::ProcessEndings(QWidget& window) : window_(window) {
  OpenStopPipe();
  stop_signals_ = std::make_unique<QSocketNotifier>(stop_pipe[0], QSocketNotifier::Read);
  connect(stop_signals_.get(), &QSocketNotifier::activated, this, &ProcessEndings::TakeStopSignal);
  for (const int signal_number : kStopSignals) Handle(signal_number, OnStopSignal, SA_RESTART);
  serial::ReleaseRememberedPortOnCrashAndExit();
  QCoreApplication::instance()->installNativeEventFilter(this);
}

ProcessEndings::~ProcessEndings() {
  QCoreApplication::instance()->removeNativeEventFilter(this);
  for (const int signal_number : kStopSignals) ::signal(signal_number, SIG_DFL);
  stop_signals_.reset();
  ::close(stop_pipe[0]);
  ::close(stop_pipe[1]);
  stop_pipe[0] = stop_pipe[1] = -1;
}

int ProcessEndings::ExitStatus(int loop_status) const {
  return stop_signal_ != 0 ? 128 + stop_signal_ : loop_status;
}

void ProcessEndings::TakeStopSignal() {
  std::uint8_t byte = 0;
  while (serial::RetryOnInterrupt([&] { return ::read(stop_pipe[0], &byte, 1); }) == 1) {
    if (stop_signal_ == 0) stop_signal_ = byte;
  }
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
