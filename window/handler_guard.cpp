#include "window/handler_guard.h"

#include <QString>

#include "window/error_box.h"

void ShowHandlerFailure(std::string_view message) {
  ShowErrorBox(QString::fromLocal8Bit(message.data(), static_cast<qsizetype>(message.size())));
}
