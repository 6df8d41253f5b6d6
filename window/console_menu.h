#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "window/console/console_view.h"
#include "window/file_question.h"
#include "window/traffic_recording.h"

class QAction;
class QWidget;

namespace relay::window {

// What the window adds to the console's context menu: "Limpar", "Salvar log
// como…" and "Gravar tráfego em arquivo…", which turns into "Parar gravação"
// while a recording runs. A recording starts only while a port is open and
// ends when the port is closed.
//
// The folder of the last file chosen is where the next dialog opens, for as
// long as the program runs; nothing is kept between runs.
class ConsoleMenu : public QObject {
 public:
  // Filters of the save dialog, in this order.
  static constexpr int kPlainText = 0;
  static constexpr int kDirectionMarked = 1;

  // `clear` empties the console as "CLEAR RX" does; `port_open` says whether
  // a recording may start.
  ConsoleMenu(QWidget& window, relay::console::ConsoleView& console, TrafficRecording& recording,
              std::function<void()> clear, std::function<bool()> port_open);

  QAction* ClearAction() const { return clear_action_; }
  QAction* SaveAction() const { return save_action_; }
  QAction* RecordAction() const { return record_action_; }
  // How the dialogs are answered; tests give one that asks no one.
  void SetAskForFile(AskForFile ask) { ask_ = std::move(ask); }

  // The actions' handlers.
  void SaveLogAs();
  void ToggleRecording();
  // Ends a recording, if one runs, with its file complete; shows why not.
  void StopRecording();

 private:
  std::optional<FileAnswer> Ask(const QString& caption, const QStringList& filters, int filter);
  void StartRecording();
  void ShowRecordState();
  void ShowFailure(const QString& message);

  QWidget& window_;
  relay::console::ConsoleView& console_;
  TrafficRecording& recording_;
  const std::function<void()> clear_;
  const std::function<bool()> port_open_;
  AskForFile ask_ = AskWithSaveDialog;
  QString folder_;
  int log_format_ = kPlainText;
  QAction* clear_action_ = nullptr;
  QAction* save_action_ = nullptr;
  QAction* record_action_ = nullptr;
};

// The message for a log that could not be saved.
QString SaveFailure(const QString& path, std::error_code failure);

}  // namespace relay::window
