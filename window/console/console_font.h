#pragma once

#include <QFont>

namespace relay::console {

// "Courier New" bold at 19 pixels, or another bold monospaced font where it is
// missing: wrapping counts cells, so the font must be monospaced.
QFont ConsoleFont();

}  // namespace relay::console
