/*
 * Shows failures in a modal error box, titled after the executable and worded as a sentence.
 */
#include "window/error_box.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

namespace relay::window {

QString ErrorBoxText(const QString& message) {
  const QByteArray bytes = message.toUtf8();
  // Letters sort above '.', so "falhou" gains a full stop and "falhou." does not; unsigned,
  // because the UTF-8 bytes of "ã" could otherwise compare as negative.
  if (!bytes.isEmpty() && static_cast<unsigned char>(bytes.back()) > '.') return message + '.';
  return message;
}

QString ApplicationTitle(const QString& executable_path) {
  const QString base = QFileInfo(executable_path).completeBaseName();
  if (base.isEmpty()) return base;
  return base.left(1) + base.mid(1).toLower();
}

void ShowErrorBox(const QString& message, QWidget* parent) {
  QMessageBox box(QMessageBox::Critical, ApplicationTitle(QCoreApplication::applicationFilePath()),
                  ErrorBoxText(message), QMessageBox::Ok, parent);
  box.exec();
}

}  // namespace relay::window
