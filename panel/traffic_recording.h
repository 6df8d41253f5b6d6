#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "panel/traffic_recorder.h"

namespace relay::panel {

// The window's side of recording the traffic to a file: at most one
// recording at a time, fed by the received display step and by the sender,
// and its failures brought to the window's thread as messages to show.
//
// Everything here runs on the window's thread; the recorder's writer thread
// only posts its failure to it.
class TrafficRecording {
 public:
  // Runs a step on the window's thread later; callable from any thread.
  using Post = std::function<void(std::function<void()>)>;

  // `show_failure` is given the message for a recording that the writer had
  // to end; `post` brings it to the window's thread.
  TrafficRecording(Post post, std::function<void(const std::string&)> show_failure);
  // Stops and writes what is buffered; a failure at that point goes unshown.
  ~TrafficRecording();
  TrafficRecording(const TrafficRecording&) = delete;
  TrafficRecording& operator=(const TrafficRecording&) = delete;

  // Starts recording into `path` (UTF-8), emptying the file there, after
  // stopping a recording still running. The message to show when the file
  // cannot be made; empty when recording has started.
  std::string Start(const std::string& path);
  // Writes what is buffered and closes the file. The message to show when
  // that failed; empty when all went well or nothing was recording.
  std::string Stop();
  bool Active() const { return recorder_ != nullptr; }

  // Once per received byte: a check and an append to memory.
  void Received(std::uint8_t byte) {
    if (recorder_) recorder_->Record(relay::Direction::kReceived, byte);
  }
  void Sent(std::string_view bytes) {
    if (recorder_) recorder_->Record(relay::Direction::kSent, bytes);
  }

 private:
  void WriterFailed(std::uint64_t recording, const std::string& path, std::error_code failure);

  const Post post_;
  const std::function<void(const std::string&)> show_failure_;
  std::unique_ptr<TrafficRecorder> recorder_;
  std::string path_;
  std::uint64_t recording_ = 0;  // which recording a failure belongs to
  // Whether this object still exists, for a failure message on its way.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The messages the window shows for recordings.
std::string RecordingStartFailure(const std::string& path, std::error_code failure);
std::string RecordingWriteFailure(const std::string& path, std::error_code failure);

}  // namespace relay::panel
