#include "serial/last_resort_release.h"

#include <atomic>

#include "os/last_resort.h"

namespace relay::serial {
namespace {

// The handle is published only after the record is complete, and taken back
// before the record changes, so a signal handler never sees half a record.
std::atomic<PortHandle> remembered_port{kNoPort};
SavedPortSettings remembered_settings;

static_assert(std::atomic<PortHandle>::is_always_lock_free, "read from signal handlers");

}  // namespace

void RememberOpenPort(PortHandle port, const SavedPortSettings& saved) noexcept {
  remembered_port.store(kNoPort);
  remembered_settings = saved;
  remembered_port.store(port);
}

void ForgetOpenPort() noexcept { remembered_port.store(kNoPort); }

void ReleaseRememberedPort() noexcept {
  const PortHandle port = remembered_port.exchange(kNoPort);
  if (port == kNoPort) return;
  RestoreSettings(port, remembered_settings);
  GiveUpExclusiveHold(port);
}

void ReleaseRememberedPortAsLastResort() { relay::os::SetLastResort(ReleaseRememberedPort); }

}  // namespace relay::serial
