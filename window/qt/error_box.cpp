/*
 * Prepares the error box's text and caption and shows the box modally.
 */
#include "window/qt/error_box.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

#include "panel/error_box_text.h"

namespace relay::window {

QString ErrorBoxText(const QString& message) {
  return QString::fromStdString(panel::ErrorBoxText(message.toStdString()));
}

QString ApplicationTitle(const QString& executable_path) {
  const QString base = QFileInfo(executable_path).completeBaseName();
  if (base.isEmpty()) return base;
  // Only the last extension has been dropped, so "Relay.Panel.exe" gives "Relay.panel". An empty
  // name was returned above.
  return base.left(1) + base.mid(1).toLower();
}

void ShowErrorBox(const QString& message, QWidget* parent) {
  QMessageBox box(QMessageBox::Critical, ApplicationTitle(QCoreApplication::applicationFilePath()),
                  ErrorBoxText(message), QMessageBox::Ok, parent);
  box.exec();
}

}  // namespace relay::window
