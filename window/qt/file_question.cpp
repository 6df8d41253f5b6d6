/*
 * Asks for a file to write through Qt's save dialog and reports the path with the index of the
 * chosen name filter.
 */
#include "window/qt/file_question.h"

#include <QFileDialog>
#include <algorithm>

namespace relay::window {

std::optional<FileAnswer> AskWithSaveDialog(QWidget* parent, const FileQuestion& question) {
  QFileDialog dialog(parent, question.caption, question.folder);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(QStringLiteral("txt"));
  dialog.setNameFilters(question.filters);
  // An index outside the list leaves the dialog's own choice of filter.
  if (question.filter >= 0 && question.filter < question.filters.size())
    dialog.selectNameFilter(question.filters.at(question.filter));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  // indexOf gives -1 when the dialog's filter is not in the list, as when the list is empty; the
  // answer then says 0.
  const auto chosen = static_cast<int>(question.filters.indexOf(dialog.selectedNameFilter()));
  return FileAnswer{dialog.selectedFiles().constFirst(), std::max(chosen, 0)};
}

}  // namespace relay::window
