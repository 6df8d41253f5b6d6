/*
 * Adds the window's entries to the console's context menu and passes each on to the form core.
 * Clearing goes through the core's own control, while saving and recording call the log inside the
 * core's Run. The record entry is brought up to date each time the menu is about to show. Ask
 * carries a file question from the core to the dialog function and its answer back.
 */
#include "window/qt/console_menu.h"

#include <QAction>
#include <QDir>
#include <QMenu>

#include "panel/form_handlers.h"

namespace relay::window {

using panel::LogActions;

ConsoleMenu::ConsoleMenu(QWidget& window, relay::console::ConsoleView& console,
                         panel::FormCore& core)
    : window_(window), core_(core) {
  // The console makes its menu on the first call and returns the same one afterwards, so these
  // entries land below its own.
  QMenu* menu = console.ContextMenu();
  menu->addSeparator();
  clear_action_ = menu->addAction(QString::fromUtf8(LogActions::kClearText));
  menu->addSeparator();
  save_action_ = menu->addAction(QString::fromUtf8(LogActions::kSaveText));
  record_action_ = menu->addAction(QString::fromUtf8(LogActions::kRecordText));
  // The entry does what "CLEAR RX" does.
  connect(clear_action_, &QAction::triggered, this,
          [this] { panel::Click(core_, panel::Control::kClear); });
  connect(save_action_, &QAction::triggered, this,
          [this] { core_.Run([this] { core_.Log().SaveLogAs(); }); });
  connect(record_action_, &QAction::triggered, this,
          [this] { core_.Run([this] { core_.Log().ToggleRecording(); }); });
  connect(menu, &QMenu::aboutToShow, this, &ConsoleMenu::ShowRecordState);
}

std::optional<panel::FileAnswer> ConsoleMenu::Ask(const panel::FileQuestion& question) {
  QStringList filters;
  for (const std::string& filter : question.filters) filters << QString::fromStdString(filter);
  // This is the window's FileAnswer, with a QString path, not the panel's type of the same name.
  const std::optional<FileAnswer> answer =
      ask_(&window_, {QString::fromStdString(question.caption),
                      QString::fromStdString(question.folder), filters, question.filter});
  if (!answer) return std::nullopt;
  return panel::FileAnswer{answer->path.toStdString(), answer->filter};
}

void ConsoleMenu::ShowRecordState() {
  const LogActions& log = core_.Log();
  record_action_->setText(QString::fromUtf8(log.RecordCaption()));
  record_action_->setEnabled(log.RecordEnabled());
}

}  // namespace relay::window
