#include "serial/reader.h"

#include <utility>

#include "os/sleep.h"

namespace relay::serial {

TRead::TRead(const std::atomic<PortHandle>& port, HandOff& hand_off, ShowReceived show_received,
             WaitForDevice wait_for_device)
    : port_(port),
      hand_off_(hand_off),
      show_received_(std::move(show_received)),
      wait_for_device_(std::move(wait_for_device)),
      thread_([this] { Execute(); }) {}

TRead::~TRead() {
  RequestStop();
  if (thread_.joinable()) thread_.join();
}

void TRead::RequestStop() noexcept { stop_requested_.store(true); }

bool TRead::WaitFinished(std::chrono::milliseconds limit) {
  std::unique_lock lock(finished_mutex_);
  return finished_changed_.wait_for(lock, limit, [this] { return finished_; });
}

void TRead::Execute() {
  relay::os::SleepFor(std::chrono::milliseconds(0));
  Outcome last = Outcome::kNothing;
  while (!stop_requested_.load()) {
    last = ReadOnce(last == Outcome::kByte);
    if (last == Outcome::kEnded) break;
    // After a byte the reader has just waited for the window's thread to show
    // it, so it has given up the processor already; yielding once more would
    // only add a system call to every byte of a burst.
    if (last == Outcome::kNothing) relay::os::SleepFor(std::chrono::milliseconds(0));
  }
  MarkFinished();
}

// Inside a burst more bytes are usually there already, and asking the port
// to wait for them would cost a second system call a burst.
TRead::Outcome TRead::ReadOnce(bool in_burst) {
  bool device_gone = false;
  const PortHandle port = port_.load();
  std::size_t got = in_burst ? ReadPortNow(port, burst_.data(), burst_.size(), device_gone) : 0;
  if (got > 0) return Shown(got);
  const auto started = std::chrono::steady_clock::now();
  if (!device_gone) got = ReadPort(port, burst_.data(), burst_.size(), device_gone);
  if (got > 0) return Shown(got);
  if (device_gone && wait_for_device_ && !stop_requested_.load())
    return wait_for_device_([this] { return stop_requested_.load(); }) ? Outcome::kNothing
                                                                       : Outcome::kEnded;
  // A read that ends early without a byte failed at once (hang-up, unplugged
  // device, invalid handle). Retrying at once would spin a core until the
  // port is closed, so wait out the rest of the read time-out first, as a
  // working port with nothing to say would have.
  const auto waited = std::chrono::steady_clock::now() - started;
  if (waited < kReadTotalTimeout)
    relay::os::SleepFor(std::chrono::ceil<std::chrono::milliseconds>(kReadTotalTimeout - waited));
  return Outcome::kNothing;
}

// Bytes read after the stop request belong to nobody: the connection is
// closing and no longer expects display steps.
TRead::Outcome TRead::Shown(std::size_t count) {
  for (std::size_t i = 0; i < count && !stop_requested_.load(); ++i) ShowOnWindow(burst_[i]);
  return Outcome::kByte;
}

void TRead::ShowOnWindow(std::uint8_t byte) {
  try {
    hand_off_.Synchronize([this, byte] { show_received_(byte); });
  } catch (...) {
    // The display step failed for this byte. Ending the reader would leave
    // the port open with nobody reading it until it is closed and opened
    // again; dropping the byte and reading on keeps the link alive.
  }
}

void TRead::MarkFinished() {
  {
    std::lock_guard lock(finished_mutex_);
    finished_ = true;
  }
  finished_changed_.notify_all();
}

}  // namespace relay::serial
