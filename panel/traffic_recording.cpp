#include "panel/traffic_recording.h"

#include <filesystem>

#include "os/output_file.h"
#include "panel/file_failure_text.h"

namespace relay::panel {

namespace {

std::filesystem::path FilePath(const std::string& path) {
  return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

}  // namespace

std::string RecordingStartFailure(const std::string& path, std::error_code failure) {
  return "Não foi possível gravar o tráfego em \"" + ShownPath(path) +
         "\": " + FileFailureReason(failure);
}

std::string RecordingWriteFailure(const std::string& path, std::error_code failure) {
  return "A gravação do tráfego em \"" + ShownPath(path) +
         "\" parou: " + FileFailureReason(failure) + ". O tráfego até a falha está no arquivo";
}

TrafficRecording::TrafficRecording(Post post, std::function<void(const std::string&)> show_failure)
    : post_(std::move(post)), show_failure_(std::move(show_failure)) {}

TrafficRecording::~TrafficRecording() = default;

std::string TrafficRecording::Start(const std::string& path) {
  if (const std::string failure = Stop(); !failure.empty()) show_failure_(failure);
  std::error_code why;
  std::unique_ptr<relay::os::OutputFile> file = relay::os::CreateOutputFile(FilePath(path), why);
  if (!file) return RecordingStartFailure(path, why);
  const std::uint64_t recording = ++recording_;
  // The writer's thread posts to the window's; a message still on its way
  // when this object has gone is dropped.
  auto post_failure = [this, alive = std::weak_ptr<bool>(alive_), recording,
                       path](std::error_code failure) {
    post_([this, alive, recording, path, failure] {
      if (alive.lock()) WriterFailed(recording, path, failure);
    });
  };
  recorder_ = std::make_unique<TrafficRecorder>(std::move(file), post_failure);
  path_ = path;
  return {};
}

std::string TrafficRecording::Stop() {
  if (!recorder_) return {};
  const std::error_code failure = recorder_->Stop();
  recorder_.reset();
  return failure ? RecordingWriteFailure(path_, failure) : std::string();
}

// The recording may have been stopped, or another started, while the message
// was on its way; the operator is told all the same, since the file is short.
void TrafficRecording::WriterFailed(std::uint64_t recording, const std::string& path,
                                    std::error_code failure) {
  if (recording == recording_ && recorder_) {
    recorder_->Stop();  // the writer has ended; this only joins it
    recorder_.reset();
  }
  show_failure_(RecordingWriteFailure(path, failure));
}

}  // namespace relay::panel
