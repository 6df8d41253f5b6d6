#include "window/traffic_recording.h"

#include <QDir>
#include <QMetaObject>
#include <filesystem>

#include "os/output_file.h"
#include "window/file_failure_text.h"
#include "window/handler_guard.h"

namespace relay::window {

namespace {

std::filesystem::path FilePath(const QString& path) {
  return std::filesystem::path(path.toStdU16String());
}

QString Shown(const QString& path) { return QDir::toNativeSeparators(path); }

}  // namespace

QString RecordingStartFailure(const QString& path, std::error_code failure) {
  return QStringLiteral("Não foi possível gravar o tráfego em \"%1\": %2")
      .arg(Shown(path), FileFailureReason(failure));
}

QString RecordingWriteFailure(const QString& path, std::error_code failure) {
  return QStringLiteral(
             "A gravação do tráfego em \"%1\" parou: %2. O tráfego até a falha está no arquivo")
      .arg(Shown(path), FileFailureReason(failure));
}

TrafficRecording::TrafficRecording(QObject& context,
                                   std::function<void(const QString&)> show_failure)
    : context_(context), show_failure_(std::move(show_failure)) {}

TrafficRecording::~TrafficRecording() = default;

QString TrafficRecording::Start(const QString& path) {
  if (const QString failure = Stop(); !failure.isEmpty()) show_failure_(failure);
  std::error_code why;
  std::unique_ptr<os::OutputFile> file = os::CreateOutputFile(FilePath(path), why);
  if (!file) return RecordingStartFailure(path, why);
  const std::uint64_t recording = ++recording_;
  // The writer's thread posts to the window's; a message still on its way
  // goes away with the window if the window is destroyed first.
  auto post_failure = [this, recording, path](std::error_code failure) {
    QMetaObject::invokeMethod(
        &context_,
        [this, recording, path, failure] {
          RunHandler([&] { WriterFailed(recording, path, failure); });
        },
        Qt::QueuedConnection);
  };
  recorder_ = std::make_unique<serial::TrafficRecorder>(std::move(file), post_failure);
  path_ = path;
  return {};
}

QString TrafficRecording::Stop() {
  if (!recorder_) return {};
  const std::error_code failure = recorder_->Stop();
  recorder_.reset();
  return failure ? RecordingWriteFailure(path_, failure) : QString();
}

// The recording may have been stopped, or another started, while the message
// was on its way; the operator is told all the same, since the file is short.
void TrafficRecording::WriterFailed(std::uint64_t recording, const QString& path,
                                    std::error_code failure) {
  if (recording == recording_ && recorder_) {
    recorder_->Stop();  // the writer has ended; this only joins it
    recorder_.reset();
  }
  show_failure_(RecordingWriteFailure(path, failure));
}

}  // namespace relay::window
