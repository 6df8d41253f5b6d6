#include "os/stop_signals.h"

namespace relay::os {

// See stop_signals.h: a Windows window program is asked to end through its
// window, so there is nothing to install here.
StopSignals::StopSignals() = default;
StopSignals::~StopSignals() = default;
int StopSignals::Descriptor() const { return -1; }
int StopSignals::Take() { return 0; }

}  // namespace relay::os
