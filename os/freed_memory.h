#pragma once

namespace relay::os {

// Hands memory the program has freed back to the system where the allocator
// keeps it otherwise. A console emptied after a day's log has freed tens of
// megabytes in blocks the C library would hold on to for later.
void ReturnFreedMemory();

}  // namespace relay::os
