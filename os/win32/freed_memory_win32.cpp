#include "os/freed_memory.h"

namespace relay::os {

// The Windows heap gives large freed blocks back on its own.
void ReturnFreedMemory() {}

}  // namespace relay::os
