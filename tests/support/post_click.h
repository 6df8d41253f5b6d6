#pragma once

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

namespace relay::testing {

// Posts a click on `button` as the window system would queue one: it runs
// only when the window's events are next let run.
inline void PostClick(QWidget* button) {
  const QPointF centre = QRectF(button->rect()).center();
  const QPointF global = button->mapToGlobal(centre);
  QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonPress, centre, global,
                                                      Qt::LeftButton, Qt::LeftButton, {}));
  QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonRelease, centre, global,
                                                      Qt::LeftButton, Qt::NoButton, {}));
}

}  // namespace relay::testing
