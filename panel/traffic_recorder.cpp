/*
 * Buffers traffic as lines in memory and writes them to a file on a separate thread. Record
 * appends to pending_ under mutex_; the writer swaps that batch into taken_, then formats and
 * writes it with the lock released. Run drives the writer: WriteLoop goes on until a stop, an
 * overflow or a failure, and then Finish or Fail closes the file. Stop sets its flags under the
 * lock, wakes the writer and joins it.
 */
#include "panel/traffic_recorder.h"

#include <exception>
#include <span>
#include <utility>

namespace relay::panel {
namespace {

using std::chrono::steady_clock;
using std::chrono::system_clock;

// Formatted text goes out in pieces of about this size, so a long backlog
// never needs its whole text in memory.
constexpr std::size_t kWriteChunk = 64 * 1024;

}  // namespace

TrafficRecorder::TrafficRecorder(std::unique_ptr<relay::os::OutputFile> file,
                                 FailureHandler on_failure)
    : TrafficRecorder(
          std::move(file), std::move(on_failure), [] { return steady_clock::now(); },
          system_clock::now()) {}

// Members are initialised in the order of their declaration, so clock_ must stay declared before
// steady_start_, which calls it.
TrafficRecorder::TrafficRecorder(std::unique_ptr<relay::os::OutputFile> file,
                                 FailureHandler on_failure, SteadyClock clock,
                                 system_clock::time_point wall_start)
    : clock_(std::move(clock)),
      steady_start_(clock_()),
      wall_start_(wall_start),
      file_(std::move(file)),
      on_failure_(std::move(on_failure)),
      last_sync_(steady_start_),
      writer_([this] { Run(); }) {}

TrafficRecorder::~TrafficRecorder() { Stop(); }

void TrafficRecorder::Record(Direction direction, std::uint8_t byte) {
  // Read before the lock is taken, so a wait for the writer does not make the byte look later than
  // it was.
  const steady_clock::time_point now = clock_();
  std::lock_guard lock(mutex_);
  if (!accepting_) return;
  Append(direction, now, byte);
  AfterAppend();
}

void TrafficRecorder::Record(Direction direction, std::string_view bytes) {
  const steady_clock::time_point now = clock_();
  std::lock_guard lock(mutex_);
  if (!accepting_) return;
  for (const char byte : bytes) Append(direction, now, static_cast<std::uint8_t>(byte));
  AfterAppend();
}

std::error_code TrafficRecorder::Stop() {
  // A second call, such as the destructor's after an explicit Stop, finds the thread joined and
  // returns no error.
  if (!writer_.joinable()) return {};
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    accepting_ = false;
  }
  wake_.notify_one();
  writer_.join();
  return std::exchange(final_failure_, {});
}

bool TrafficRecorder::StartsLine(Direction direction, steady_clock::time_point now) const {
  if (pending_.lines.empty()) return true;
  const Line& last = pending_.lines.back();
  // The gap is measured from the last byte, not from the line's start: bytes at 0, 15 and 30 ms
  // share a line, and one at 51 ms, 21 ms after the last, starts another.
  return last.direction != direction || last.count == kLineBytes || now - last_byte_ > kBurstGap;
}

void TrafficRecorder::Append(Direction direction, steady_clock::time_point now, std::uint8_t byte) {
  if (StartsLine(direction, now))
    pending_.lines.push_back(
        {direction, now, static_cast<std::uint32_t>(pending_.bytes.size()), 0});
  pending_.bytes.push_back(byte);
  ++pending_.lines.back().count;
  last_byte_ = now;
}

void TrafficRecorder::AfterAppend() {
  // Checked after the whole call is appended, so pending_ can pass the limit by that call's
  // length.
  if (pending_.bytes.size() > kMaxBuffered) {
    accepting_ = false;
    overflowed_ = true;
  }
  // Clearing the flag here means one wake-up per sleep, however many bytes follow before the
  // writer runs.
  if (writer_asleep_) {
    writer_asleep_ = false;
    wake_.notify_one();
  }
}

// The last line may still grow: it stays behind unless it is full, its burst
// has ended, or everything is to be written now.
void TrafficRecorder::TakeFinishedLines(steady_clock::time_point now, bool everything) {
  taken_.bytes.clear();
  taken_.lines.clear();
  // taken_ was cleared but keeps its capacity, so pending_ gets an empty buffer that is already
  // grown.
  std::swap(taken_, pending_);
  if (everything || taken_.lines.empty()) return;
  const Line last = taken_.lines.back();
  if (last.count == kLineBytes || now - last_byte_ > kBurstGap) return;
  // Moves the open line back to the start of the empty pending_, hence its new offset of 0. With
  // 20 bytes of one burst, the full line of 16 stays in taken_ and the other 4 return to pending_.
  const auto open_bytes = taken_.bytes.begin() + last.offset;
  pending_.bytes.assign(open_bytes, taken_.bytes.end());
  pending_.lines.push_back({last.direction, last.first_byte, 0, last.count});
  taken_.bytes.erase(open_bytes, taken_.bytes.end());
  taken_.lines.pop_back();
}

void TrafficRecorder::Run() {
  std::error_code failure;
  try {
    failure = WriteLoop();
    if (!failure) failure = Finish();
  } catch (const std::exception&) {  // formatting a large backlog ran out of memory
    failure = std::make_error_code(std::errc::not_enough_memory);
  }
  if (failure) Fail(failure);
}

std::error_code TrafficRecorder::WriteLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    writer_asleep_ = Idle();
    // An open line left in pending_ keeps Idle false, so this wait passes at once and the line is
    // looked at again after each kBatchInterval until it is finished.
    wake_.wait(lock, [this] { return stopping_ || !Idle(); });
    writer_asleep_ = false;
    if (!stopping_ && !overflowed_)
      wake_.wait_for(lock, kBatchInterval, [this] { return stopping_; });
    // Fixed before the lock is released: if Stop comes during the write below, this is still false
    // and the loop makes another pass for what remains.
    const bool everything = stopping_ || overflowed_;
    TakeFinishedLines(clock_(), everything);
    lock.unlock();
    std::error_code failure = WriteTaken();
    if (!failure) failure = SyncIfDue();
    lock.lock();
    if (failure) return failure;
    if (overflowed_) return std::make_error_code(std::errc::no_buffer_space);
    if (everything) return {};
  }
}

std::error_code TrafficRecorder::WriteTaken() {
  text_.clear();
  for (const Line& line : taken_.lines) {
    // A line that began 1.5 s after steady_start_ is stamped wall_start_ plus 1.5 s. The cast is
    // needed because the two clocks may count in different units.
    const auto since_start =
        std::chrono::duration_cast<system_clock::duration>(line.first_byte - steady_start_);
    AppendTrafficLine(text_, line.direction, wall_start_ + since_start,
                      std::span(taken_.bytes).subspan(line.offset, line.count));
    if (text_.size() < kWriteChunk) continue;
    if (const std::error_code failure = file_->Write(text_)) return failure;
    unsynced_ = true;
    text_.clear();
  }
  if (text_.empty()) return {};
  unsynced_ = true;
  return file_->Write(text_);
}

std::error_code TrafficRecorder::SyncIfDue() {
  const steady_clock::time_point now = clock_();
  if (!unsynced_ || now - last_sync_ < kSyncInterval) return {};
  last_sync_ = now;
  unsynced_ = false;
  return file_->Sync();
}

std::error_code TrafficRecorder::Finish() {
  const std::error_code syncing = file_->Sync();
  const std::error_code closing = file_->Close();
  // The file is closed even when the sync failed, and the earlier error is the one returned.
  return syncing ? syncing : closing;
}

// The first failure is the one reported; closing after it can only fail the
// same way, and what came before it stays in the file.
void TrafficRecorder::Fail(std::error_code failure) {
  file_->Close();
  bool tell = false;
  {
    std::lock_guard lock(mutex_);
    accepting_ = false;
    pending_ = {};
    // Decided under the lock that Stop takes to set stopping_, so a failure goes either to the
    // handler or to Stop's caller, not to both.
    tell = !stopping_;
    if (!tell) final_failure_ = failure;
  }
  // Called with mutex_ released, so the handler may call Record without a deadlock. It must not
  // call Stop, which would join the thread it is running on.
  if (tell && on_failure_) on_failure_(failure);
}

}  // namespace relay::panel
