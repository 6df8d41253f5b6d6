/*
 * Carries out the console menu's save and record commands: each asks for a file, then writes a
 * snapshot of the console or starts the traffic recording. Both go through Ask, which supplies the
 * folder and remembers the one chosen, so a save also moves the place where the next recording
 * dialog opens. A failure ends in an error box, and a cancelled dialog ends the command with no
 * file written.
 */
#include "panel/log_actions.h"

#include <filesystem>
#include <vector>

#include "os/output_file.h"
#include "panel/error_box_text.h"
#include "panel/file_failure_text.h"
#include "panel/log_format.h"

namespace relay::panel {

namespace {

std::filesystem::path FilePath(const std::string& utf8) {
  // A path made from plain char is read in the platform's narrow encoding, which on Windows need
  // not be UTF-8. The char8_t string fixes the encoding, so a name such as "relé.txt" keeps its
  // accent.
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string FolderOf(const std::string& path) {
  // A bare "log.txt" has an empty parent path, which would leave folder_ empty and send the next
  // Ask back to the home folder. Made absolute under /tmp, it gives "/tmp".
  const std::u8string folder = std::filesystem::absolute(FilePath(path)).parent_path().u8string();
  return {folder.begin(), folder.end()};
}

std::vector<LogRun> LogRuns(const std::vector<ConsoleRun>& console) {
  std::vector<LogRun> runs;
  runs.reserve(console.size());
  for (const ConsoleRun& run : console) runs.push_back({run.utf8, DirectionOfColour(run.rgb)});
  return runs;
}

}  // namespace

std::string SaveFailure(const std::string& path, std::error_code failure) {
  return "Não foi possível salvar o log em \"" + ShownPath(path) +
         "\": " + FileFailureReason(failure);
}

LogActions::LogActions(FormView& view, TrafficRecording& recording, std::function<bool()> port_open)
    : view_(view), recording_(recording), port_open_(std::move(port_open)) {}

std::optional<FileAnswer> LogActions::Ask(FileQuestion question) {
  if (folder_.empty()) folder_ = view_.HomeFolder();
  question.folder = folder_;
  std::optional<FileAnswer> answer = view_.AskForFile(question);
  if (answer) folder_ = FolderOf(answer->path);
  return answer;
}

// The text is taken when the operator has chosen: the dialog lets bytes in.
void LogActions::SaveLogAs() {
  const std::optional<FileAnswer> answer =
      Ask({"Salvar log como",
           {},
           {"Texto simples (*.txt)", "Texto com direção TX/RX (*.txt)"},
           log_format_});
  if (!answer) return;
  // Kept before the write, so the choice is preselected next time even if this save fails.
  log_format_ = answer->filter;
  const std::vector<LogRun> runs = LogRuns(view_.ConsoleRuns());
  const std::string contents =
      log_format_ == kDirectionMarked ? DirectionMarkedLog(runs) : PlainLog(runs);
  if (const std::error_code failure = relay::os::ReplaceFile(FilePath(answer->path), contents))
    ShowErrorBox(view_, SaveFailure(answer->path, failure));
}

void LogActions::ToggleRecording() {
  if (recording_.Active())
    StopRecording();
  else
    StartRecording();
}

// The port may have closed while the dialog was open.
void LogActions::StartRecording() {
  if (!port_open_()) return;
  const std::optional<FileAnswer> answer =
      Ask({"Gravar tráfego em arquivo", {}, {"Registro de tráfego (*.txt)"}, 0});
  if (!answer || !port_open_()) return;
  if (const std::string failure = recording_.Start(answer->path); !failure.empty())
    ShowErrorBox(view_, failure);
}

void LogActions::StopRecording() {
  if (const std::string failure = recording_.Stop(); !failure.empty()) ShowErrorBox(view_, failure);
}

}  // namespace relay::panel
