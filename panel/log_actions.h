#pragma once

#include <functional>
#include <optional>
#include <string>

#include "panel/form_view.h"
#include "panel/traffic_recording.h"

namespace relay::panel {

// What the console's context menu adds to copying and selecting: "Limpar",
// "Salvar log como…" and "Gravar tráfego em arquivo…", which turns into
// "Parar gravação" while a recording runs. A recording starts only while a
// port is open and ends when the port is closed.
//
// The folder of the last file chosen is where the next dialog opens, for as
// long as the program runs; nothing is kept between runs.
class LogActions {
 public:
  // Filters of the save dialog, in this order.
  static constexpr int kPlainText = 0;
  static constexpr int kDirectionMarked = 1;

  static constexpr const char* kClearText = "Limpar";
  static constexpr const char* kSaveText = "Salvar log como…";
  static constexpr const char* kRecordText = "Gravar tráfego em arquivo…";
  static constexpr const char* kStopText = "Parar gravação";

  // `port_open` says whether a recording may start.
  LogActions(FormView& view, TrafficRecording& recording, std::function<bool()> port_open);

  void SaveLogAs();
  void ToggleRecording();
  // Ends a recording, if one runs, with its file complete; shows why not.
  void StopRecording();

  // The recording entry as the menu shows it now.
  std::string RecordCaption() const { return recording_.Active() ? kStopText : kRecordText; }
  bool RecordEnabled() const { return recording_.Active() || port_open_(); }

 private:
  std::optional<FileAnswer> Ask(FileQuestion question);
  void StartRecording();

  FormView& view_;
  TrafficRecording& recording_;
  const std::function<bool()> port_open_;
  std::string folder_;
  int log_format_ = kPlainText;
};

// The message for a log that could not be saved.
std::string SaveFailure(const std::string& path, std::error_code failure);

}  // namespace relay::panel
