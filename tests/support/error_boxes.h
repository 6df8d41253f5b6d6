#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QTimer>
#include <vector>

// Closes every message box that comes up, as the operator would with OK, and
// keeps what each one showed. A box blocks whoever raised it until it is
// closed, so once a click has returned, every box it raised is counted.
class ErrorBoxes {
 public:
  struct Box {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
  };

  ErrorBoxes() {
    QObject::connect(&poll_, &QTimer::timeout, [this] { CloseOpenBox(); });
    poll_.start(10);
  }

  const std::vector<Box>& Shown() const { return shown_; }

 private:
  void CloseOpenBox() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    shown_.push_back(
        {box->windowTitle(), box->text(), box->icon(), static_cast<int>(box->buttons().size())});
    box->accept();
  }

  QTimer poll_;
  std::vector<Box> shown_;
};
