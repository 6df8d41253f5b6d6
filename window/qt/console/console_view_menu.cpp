// The right-click menu: the console's own actions; its owner adds the rest.

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>

#include "window/qt/console/console_view.h"

namespace relay::console {

// The shortcuts are shown, and work while the menu is open; with the menu
// closed the keys reach the console as before, and nowhere else.
QMenu* ConsoleView::ContextMenu() {
  if (context_menu_ != nullptr) return context_menu_;
  context_menu_ = new QMenu(this);
  QAction* copy =
      context_menu_->addAction(QStringLiteral("Copiar"), this, &ConsoleView::CopySelection);
  copy->setShortcut(QKeySequence::Copy);
  copy->setShortcutContext(Qt::WidgetShortcut);
  QAction* select_all =
      context_menu_->addAction(QStringLiteral("Selecionar tudo"), this, &ConsoleView::SelectAll);
  select_all->setShortcut(QKeySequence::SelectAll);
  select_all->setShortcutContext(Qt::WidgetShortcut);
  connect(context_menu_, &QMenu::aboutToShow, this,
          [this, copy] { copy->setEnabled(HasSelection()); });
  return context_menu_;
}

void ConsoleView::contextMenuEvent(QContextMenuEvent* event) {
  ContextMenu()->popup(event->globalPos());
  event->accept();
}

}  // namespace relay::console
