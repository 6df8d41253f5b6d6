#include "serial/port_connection.h"

#include <exception>
#include <utility>

#include "os/folder_watch.h"
#include "os/sleep.h"
#include "serial/last_resort_release.h"
#include "serial/line_setup.h"

namespace relay::serial {
using relay::os::FolderWatch;
namespace {

constexpr std::chrono::milliseconds kCloseGrace{175};
constexpr std::chrono::milliseconds kExitGrace{250};
constexpr std::chrono::milliseconds kJoinSlice{10};
// A lost device is looked for on news from its folders, and at least this
// often without: never faster.
constexpr std::chrono::milliseconds kLookInterval{1000};

// Sets a flag for the lifetime of a scope, even when a nested handler throws,
// and puts back what it was (a release may run nested in a Disconnect).
class ScopedFlag {
 public:
  explicit ScopedFlag(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
  ~ScopedFlag() { flag_ = was_; }
  ScopedFlag(const ScopedFlag&) = delete;
  ScopedFlag& operator=(const ScopedFlag&) = delete;

 private:
  bool& flag_;
  const bool was_;
};

}  // namespace

PortConnection::PortConnection(const PortSelection& selection, HandOff& hand_off,
                               std::function<void(std::uint8_t)> show_received)
    : selection_(selection), hand_off_(hand_off), show_received_(std::move(show_received)) {}

PortConnection::~PortConnection() {
  // A joinable thread must not reach std::thread's destructor.
  if (port_open_ || reader_) ReleaseOnExit();
}

bool PortConnection::Connect() {
  if (port_open_) return false;  // a handler nested in Disconnect, or a port left open
  const PortHandle port = OpenExclusive(selection_.PortName, last_open_error_);
  if (port == kNoPort) return false;
  port_open_ = true;
  opened_device_ = selection_.PortName;
  identity_ = IdentifyDevice(selection_.PortName, by_id_folder_);
  Open(port);
  return true;
}

// If the thread cannot start, the exception leaves here with the port open
// and no reader; Disconnect still closes it.
void PortConnection::Open(PortHandle port) {
  port_handle_.store(port);
  line_stuck_ = false;
  Configure(port);
  reader_ = std::make_unique<TRead>(port_handle_, hand_off_, show_received_,
                                    [this](const std::function<bool()>& stop_requested) {
                                      return WaitForDevice(stop_requested);
                                    });
  reader_running_ = true;
}

// The line relayctl sets up too; no input and output queue sizes here, the
// kernel sizes a tty's queues itself.
void PortConnection::Configure(PortHandle port) {
  mode_string_ = selection_.BaudText + ",N,8,1";
  SetUpLine(port, mode_string_, saved_settings_);
}

bool PortConnection::Disconnect() {
  if (!port_open_ || closing_) return false;
  ScopedFlag closing(closing_);
  if (reader_) reader_->RequestStop();
  relay::os::SleepFor(kCloseGrace);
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
  ScopedFlag closing(closing_);
  relay::os::SleepFor(kExitGrace);
  StopReaderAndWait();
  RestoreAndClose();
}

// A board that stopped reading costs one write its wait, not every write:
// the window's thread writes, and each wait holds the window. Nothing is
// queued for later either: a relay switched long after its click would
// surprise the operator. The console has echoed each command all the same.
void PortConnection::Send(std::string_view bytes) {
  if (!port_open_ || lost_) return;
  const PortHandle port = port_handle_.load();
  if (line_stuck_ && !LineTakesBytesNow(port)) return;
  line_stuck_ = !WritePort(port, bytes);
}

// On the reader's thread, once a read found the device gone. The first look
// marks the port lost and closes the dead descriptor (the reader, waiting
// here, reads it no more); after that it looks again on news from the
// folders, and at least every kLookInterval. Waking every read time-out to
// see a stop request costs what an idle open port costs.
bool PortConnection::WaitForDevice(const std::function<bool()>& stop_requested) {
  FolderWatch folders(FoldersToWatch(identity_));
  auto look = [this] {
    bool back = false;
    try {
      hand_off_.Synchronize([&] {
        back = LookForLostDevice();
        if (back && reopened_) reopened_();
      });
    } catch (...) {
      // The window's own reaction failed (and is its to show); the port is
      // open again all the same, and the reader has nobody to tell.
    }
    return back;
  };
  auto looked = std::chrono::steady_clock::now();
  if (look()) return true;
  while (!stop_requested()) {
    const bool news = folders.WaitForChange(kReadTotalTimeout);
    if (stop_requested()) break;
    if (!news && std::chrono::steady_clock::now() - looked < kLookInterval) continue;
    looked = std::chrono::steady_clock::now();
    if (look()) return true;
  }
  return false;
}

// On the window's thread. True once the device is open again.
bool PortConnection::LookForLostDevice() {
  if (closing_) return false;
  const bool newly_lost = !lost_;
  lost_ = true;
  CloseLostPort();
  if (newly_lost && lost_handler_) lost_handler_();
  const std::string where = WhereIsDevice(identity_);
  if (where.empty()) return false;
  const PortHandle port = OpenExclusive(where, last_open_error_);
  if (port == kNoPort) return false;
  port_handle_.store(port);
  opened_device_ = where;
  Configure(port);
  lost_ = false;
  line_stuck_ = false;
  return true;
}

// The reader waits for this step and reads the port no more, so the dead
// descriptor can go. Its settings went with the device.
void PortConnection::CloseLostPort() {
  const PortHandle dead = port_handle_.exchange(kNoPort);
  if (dead == kNoPort) return;
  ForgetOpenPort(dead);
  ClosePort(dead);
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
    ForgetOpenPort(port);
    RestoreSettings(port, saved_settings_);
    ClosePort(port);
  }
  port_open_ = false;
  reader_running_ = false;
  lost_ = false;
}

}  // namespace relay::serial
