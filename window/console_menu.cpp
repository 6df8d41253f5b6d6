/*
 * Adds clearing, saving and recording to the console's context menu and carries them out. Saving
 * and recording both ask for a path through Ask, which remembers the folder between them, and
 * report failures through ShowFailure. Whether a recording runs or a port is open is not stored
 * here: both are asked for each time they matter, such as when the menu is about to show.
 */
#include "window/console_menu.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <filesystem>
#include <vector>

#include "os/output_file.h"
#include "window/console/log_format.h"
#include "window/error_box.h"
#include "window/file_failure_text.h"
#include "window/handler_guard.h"

namespace relay::window {

namespace {

const QString kRecordText = QStringLiteral("Gravar tráfego em arquivo…");
const QString kStopText = QStringLiteral("Parar gravação");

// The console's runs carry only text and colour, so each run's direction is worked out from its
// colour; the text becomes UTF-8.
std::vector<relay::console::LogRun> LogRuns(const relay::console::ConsoleView& console) {
  std::vector<relay::console::LogRun> runs;
  for (const auto& [text, rgb] : console.Runs())
    runs.push_back({text.toStdString(), relay::console::DirectionOfColour(rgb)});
  return runs;
}

}  // namespace

// Both arguments go into one arg call, which fills the places in a single pass: a path such as
// "a%2.txt" keeps its "%2", where chained calls would put the reason into it.
QString SaveFailure(const QString& path, std::error_code failure) {
  return QStringLiteral("Não foi possível salvar o log em \"%1\": %2")
      .arg(QDir::toNativeSeparators(path), FileFailureReason(failure));
}

ConsoleMenu::ConsoleMenu(QWidget& window, relay::console::ConsoleView& console,
                         TrafficRecording& recording, std::function<void()> clear,
                         std::function<bool()> port_open)
    : window_(window),
      console_(console),
      recording_(recording),
      clear_(std::move(clear)),
      port_open_(std::move(port_open)),
      folder_(QDir::homePath()) {
  QMenu* menu = console_.ContextMenu();
  menu->addSeparator();
  clear_action_ = menu->addAction(QStringLiteral("Limpar"));
  menu->addSeparator();
  save_action_ = menu->addAction(QStringLiteral("Salvar log como…"));
  record_action_ = menu->addAction(kRecordText);
  // Guarded as the form's handlers are: no exception unwinds through Qt.
  connect(clear_action_, &QAction::triggered, this, [this] { RunHandler(clear_); });
  connect(save_action_, &QAction::triggered, this, Guarded(this, &ConsoleMenu::SaveLogAs));
  connect(record_action_, &QAction::triggered, this, Guarded(this, &ConsoleMenu::ToggleRecording));
  connect(menu, &QMenu::aboutToShow, this, &ConsoleMenu::ShowRecordState);
}

std::optional<FileAnswer> ConsoleMenu::Ask(const QString& caption, const QStringList& filters,
                                           int filter) {
  std::optional<FileAnswer> answer = ask_(&window_, {caption, folder_, filters, filter});
  // A cancelled dialog leaves the folder as it was; choosing "/home/logs/a.txt" makes the next
  // dialog open in "/home/logs".
  if (answer) folder_ = QFileInfo(answer->path).absolutePath();
  return answer;
}

// The text is taken when the operator has chosen: the dialog lets bytes in.
void ConsoleMenu::SaveLogAs() {
  // The filter's index doubles as the log format, so the list must keep the order of kPlainText
  // (0) and kDirectionMarked (1).
  const std::optional<FileAnswer> answer = Ask(
      QStringLiteral("Salvar log como"),
      {QStringLiteral("Texto simples (*.txt)"), QStringLiteral("Texto com direção TX/RX (*.txt)")},
      log_format_);
  if (!answer) return;
  log_format_ = answer->filter;
  const std::vector<relay::console::LogRun> runs = LogRuns(console_);
  const std::string contents = log_format_ == kDirectionMarked
                                   ? relay::console::DirectionMarkedLog(runs)
                                   : relay::console::PlainLog(runs);
  // UTF-16 keeps accented letters in the path whatever the platform's narrow encoding is.
  const std::error_code failure =
      os::ReplaceFile(std::filesystem::path(answer->path.toStdU16String()), contents);
  if (failure) ShowFailure(SaveFailure(answer->path, failure));
}

void ConsoleMenu::ToggleRecording() {
  if (recording_.Active())
    StopRecording();
  else
    StartRecording();
}

// The port may have closed while the dialog was open.
void ConsoleMenu::StartRecording() {
  // Spares the operator a dialog whose answer could not be used.
  if (!port_open_()) return;
  const std::optional<FileAnswer> answer = Ask(QStringLiteral("Gravar tráfego em arquivo"),
                                               {QStringLiteral("Registro de tráfego (*.txt)")}, 0);
  if (!answer || !port_open_()) return;
  if (const QString failure = recording_.Start(answer->path); !failure.isEmpty())
    ShowFailure(failure);
}

void ConsoleMenu::StopRecording() {
  if (const QString failure = recording_.Stop(); !failure.isEmpty()) ShowFailure(failure);
}

void ConsoleMenu::ShowRecordState() {
  record_action_->setText(recording_.Active() ? kStopText : kRecordText);
  // A running recording keeps the action enabled even with no port open, so it can still be
  // stopped.
  record_action_->setEnabled(recording_.Active() || port_open_());
}

void ConsoleMenu::ShowFailure(const QString& message) { ShowErrorBox(message, &window_); }

}  // namespace relay::window
