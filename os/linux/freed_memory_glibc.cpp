#include <malloc.h>

#include "os/freed_memory.h"

namespace relay::os {

// glibc serves blocks below a threshold that rises with every large block
// freed from its heap, and trims the heap only from its top; after a console
// is emptied most of its memory sits in freed heap pages until trimmed.
void ReturnFreedMemory() { malloc_trim(0); }

}  // namespace relay::os
