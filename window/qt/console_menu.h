#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "panel/form_core.h"
#include "window/qt/console/console_view.h"
#include "window/qt/file_question.h"

class QAction;
class QWidget;

namespace relay::window {

// The console's context menu as the window adds to it: "Limpar", "Salvar
// log como…" and "Gravar tráfego em arquivo…" (or "Parar gravação"), each
// the core's; and how the window asks for a file.
class ConsoleMenu : public QObject {
 public:
  ConsoleMenu(QWidget& window, relay::console::ConsoleView& console, panel::FormCore& core);

  QAction* ClearAction() const { return clear_action_; }
  QAction* SaveAction() const { return save_action_; }
  QAction* RecordAction() const { return record_action_; }
  // How the dialogs are answered; tests give one that asks no one.
  void SetAskForFile(AskForFile ask) { ask_ = std::move(ask); }
  std::optional<panel::FileAnswer> Ask(const panel::FileQuestion& question);

 private:
  void ShowRecordState();

  QWidget& window_;
  panel::FormCore& core_;
  AskForFile ask_ = AskWithSaveDialog;
  QAction* clear_action_ = nullptr;
  QAction* save_action_ = nullptr;
  QAction* record_action_ = nullptr;
};

}  // namespace relay::window
