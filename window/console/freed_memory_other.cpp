#include "window/console/freed_memory.h"

namespace relay::console {

// Other C libraries give large freed blocks back on their own.
void ReturnFreedMemory() {}

}  // namespace relay::console
