#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

namespace relay::window {

// What the window asks when it needs a file to write.
struct FileQuestion {
  QString caption;
  QString folder;       // where the dialog opens
  QStringList filters;  // name filters, such as "Texto simples (*.txt)"
  int filter = 0;       // the one chosen at first
};

struct FileAnswer {
  QString path;
  int filter = 0;  // the filter the operator left chosen
};

// Asks the operator for a file; nothing when they cancel. The window asks
// through one of these, so that tests can answer without a modal dialog.
using AskForFile =
    std::function<std::optional<FileAnswer>(QWidget* parent, const FileQuestion& question)>;

// Qt's save dialog: ".txt" is added to a name typed without a suffix, and
// replacing a file that exists is confirmed first.
std::optional<FileAnswer> AskWithSaveDialog(QWidget* parent, const FileQuestion& question);

}  // namespace relay::window
