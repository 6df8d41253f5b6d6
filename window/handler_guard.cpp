/*
 * Shows a failure's message, decoded as local 8-bit text by its explicit length.
 */
#include "window/handler_guard.h"

#include <QString>

#include "window/error_box.h"

namespace relay::window {

void ShowHandlerFailure(std::string_view message) {
  ShowErrorBox(QString::fromLocal8Bit(message.data(), static_cast<qsizetype>(message.size())));
}

}  // namespace relay::window
