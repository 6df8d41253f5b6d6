#include "window/qt/after_first_frame.h"

#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QWidget>
#include <utility>

namespace relay::window {

namespace {

// A window paints itself before its controls and shows the frame once all
// have painted: a step queued from its paint event runs after that.
class FirstPaintWatch : public QObject {
 public:
  FirstPaintWatch(QWidget& window, std::function<void()> step)
      : QObject(&window), step_(std::move(step)) {
    window.installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      watched->removeEventFilter(this);
      QMetaObject::invokeMethod(watched, std::move(step_), Qt::QueuedConnection);
      deleteLater();
    }
    return false;
  }

 private:
  std::function<void()> step_;
};

}  // namespace

void AfterFirstFrame(QWidget& window, std::function<void()> step) {
  new FirstPaintWatch(window, std::move(step));
}

}  // namespace relay::window
