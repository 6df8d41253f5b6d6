#include "serial/port_connection.h"

#include <exception>
#include <utility>

#include "serial/last_resort_release.h"

namespace serial {
namespace {

constexpr std::chrono::milliseconds kCloseGrace{175};
constexpr std::chrono::milliseconds kExitGrace{250};
constexpr std::chrono::milliseconds kJoinSlice{10};

// Sets a flag for the lifetime of a scope, even when a nested handler throws.
class ScopedFlag {
 public:
  explicit ScopedFlag(bool& flag) : flag_(flag) { flag_ = true; }
  ~ScopedFlag() { flag_ = false; }
  ScopedFlag(const ScopedFlag&) = delete;
  ScopedFlag& operator=(const ScopedFlag&) = delete;

 private:
  bool& flag_;
};

}  // namespace

PortConnection::PortConnection(const PortSelection& selection, HandOff& hand_off,
                               std::function<void(std::uint8_t)> show_received)
    : selection_(selection), hand_off_(hand_off), show_received_(std::move(show_received)) {}

PortConnection::~PortConnection() {
  // A joinable reader thread must not reach std::thread's destructor.
  if (port_open_ || reader_) ReleaseOnExit();
}

bool PortConnection::Connect() {
  if (port_open_) return false;  // a handler nested in Disconnect, or a port left open
  const PortHandle port = OpenExclusive(selection_.PortName, last_open_error_);
  if (port == kNoPort) return false;
  port_handle_.store(port);
  port_open_ = true;
  Configure(port);
  RememberOpenPort(port, saved_settings_);
  // If the thread cannot start, the exception leaves here with the port open
  // and no reader; Disconnect still closes it.
  reader_ = std::make_unique<TRead>(port_handle_, hand_off_, show_received_);
  reader_running_ = true;
  return true;
}

// Each result is ignored: a port that refuses a setting stays open with what it has.
void PortConnection::Configure(PortHandle port) {
  SaveSettings(port, saved_settings_);
  ApplyReadTimeout(port);
  mode_string_ = selection_.BaudText + ",N,8,1";
  ApplyMode(port, mode_string_);
  HoldControlLinesInactive(port);
  // No input and output queue sizes: the kernel sizes a tty's queues itself.
}

bool PortConnection::Disconnect() {
  if (!port_open_ || closing_) return false;
  ScopedFlag closing(closing_);
  if (reader_) reader_->RequestStop();
  SleepFor(kCloseGrace);
  // Handlers queued meanwhile run nested, here. Should one throw, the port is
  // closed all the same before the exception goes on to the window.
  std::exception_ptr nested_failure;
  try {
    hand_off_.ProcessMessages();
  } catch (...) {
    nested_failure = std::current_exception();
  }
  StopReaderAndWait();
  RestoreAndClose();
  if (nested_failure) std::rethrow_exception(nested_failure);
  return true;
}

void PortConnection::ReleaseOnExit() {
  if (reader_) reader_->RequestStop();
  if (!port_open_ && !reader_) return;
  SleepFor(kExitGrace);
  StopReaderAndWait();
  RestoreAndClose();
}

void PortConnection::Send(std::string_view bytes) {
  if (port_open_) WritePort(port_handle_.load(), bytes);
}

// The descriptor is closed only once the reader has ended: a closed number is
// reused by the next open, so a late read could read some other file. While
// waiting, the window runs the display step the reader may be blocked on (and
// nothing else, so this holds when the window's loop is already gone); the
// reader then sees its stop request within one read time-out.
void PortConnection::StopReaderAndWait() {
  if (!reader_) return;
  reader_->RequestStop();
  while (!reader_->WaitFinished(kJoinSlice)) hand_off_.RunPendingSteps();
  reader_.reset();
}

// Settings are put back only after the reader has gone, so they are never
// changed under a read in progress. The flags clear here too, on exit as well:
// a Send or Disconnect after the release must not touch a closed descriptor.
void PortConnection::RestoreAndClose() {
  const PortHandle port = port_handle_.exchange(kNoPort);
  if (port != kNoPort) {
    ForgetOpenPort();
    RestoreSettings(port, saved_settings_);
    ClosePort(port);
  }
  port_open_ = false;
  reader_running_ = false;
}

}  // namespace serial
