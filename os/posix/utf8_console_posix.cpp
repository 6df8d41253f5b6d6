// A terminal takes the bytes as they are: nothing to take over.
#include "os/utf8_console.h"

namespace relay::os {

struct Utf8Console::Streams {};

Utf8Console::Utf8Console() = default;
Utf8Console::~Utf8Console() = default;

}  // namespace relay::os
