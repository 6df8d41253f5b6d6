#include "tests/support/event_pump.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

namespace relay::testing {

bool PumpEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const QDeadlineTimer deadline(limit, Qt::PreciseTimer);
  // Wakes every wait for events below, so `done` is looked at again soon
  // even when no event comes.
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  tick.start(std::chrono::milliseconds(1));
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return true;
}

void PumpEventsFor(std::chrono::milliseconds span) {
  PumpEventsUntil([] { return false; }, span);
}

}  // namespace relay::testing
