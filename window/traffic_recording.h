#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "serial/traffic_recorder.h"

namespace relay::window {

// The window's side of recording the traffic to a file: at most one
// recording at a time, fed by the received display step and by the sender,
// and its failures brought to the window's thread as messages to show.
//
// Everything here runs on the window's thread; the recorder's writer thread
// only posts its failure to it.
class TrafficRecording {
 public:
  // `show_failure` is given the message for a recording that the writer had
  // to end; `context` is the window, on whose thread it runs and with which
  // a message still on its way goes away.
  TrafficRecording(QObject& context, std::function<void(const QString&)> show_failure);
  // Stops and writes what is buffered; a failure at that point goes unshown.
  ~TrafficRecording();
  TrafficRecording(const TrafficRecording&) = delete;
  TrafficRecording& operator=(const TrafficRecording&) = delete;

  // Starts recording into `path`, emptying the file there, after stopping a
  // recording still running. The message to show when the file cannot be
  // made; empty when recording has started.
  QString Start(const QString& path);
  // Writes what is buffered and closes the file. The message to show when
  // that failed; empty when all went well or nothing was recording.
  QString Stop();
  bool Active() const { return recorder_ != nullptr; }

  // Once per received byte: a check and an append to memory.
  void Received(std::uint8_t byte) {
    if (recorder_) recorder_->Record(serial::Direction::kReceived, byte);
  }
  void Sent(std::string_view bytes) {
    if (recorder_) recorder_->Record(serial::Direction::kSent, bytes);
  }

 private:
  void WriterFailed(std::uint64_t recording, const QString& path, std::error_code failure);

  QObject& context_;
  const std::function<void(const QString&)> show_failure_;
  std::unique_ptr<serial::TrafficRecorder> recorder_;
  QString path_;
  std::uint64_t recording_ = 0;  // which recording a failure belongs to
};

// The messages the window shows for recordings.
QString RecordingStartFailure(const QString& path, std::error_code failure);
QString RecordingWriteFailure(const QString& path, std::error_code failure);

}  // namespace relay::window
