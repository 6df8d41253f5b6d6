#include <windows.h>

#include <algorithm>

#include "os/sleep.h"

namespace relay::os {

// Sleep(0) gives up the rest of the time slice, as the other backend's yield.
void SleepFor(std::chrono::milliseconds duration) {
  ::Sleep(static_cast<DWORD>(std::max<std::chrono::milliseconds::rep>(duration.count(), 0)));
}

}  // namespace relay::os
