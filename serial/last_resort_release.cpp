#include "serial/last_resort_release.h"

#include <array>
#include <atomic>

#include "os/last_resort.h"

namespace relay::serial {
namespace {

// A slot being filled: not free, and not yet a port a release may take.
constexpr PortHandle kFilling = -2;

// A handle is published only after its record is complete, and taken back
// before the record changes, so a signal handler never sees half a record.
struct Slot {
  std::atomic<PortHandle> port{kNoPort};
  SavedPortSettings settings;
};
std::array<Slot, kMostRememberedPorts> slots;

static_assert(std::atomic<PortHandle>::is_always_lock_free, "read from signal handlers");

}  // namespace

void RememberOpenPort(PortHandle port, const SavedPortSettings& saved) noexcept {
  ForgetOpenPort(port);
  for (Slot& slot : slots) {
    PortHandle free = kNoPort;
    if (!slot.port.compare_exchange_strong(free, kFilling)) continue;
    slot.settings = saved;
    slot.port.store(port);
    return;
  }
}

void ForgetOpenPort(PortHandle port) noexcept {
  for (Slot& slot : slots) {
    PortHandle remembered = port;
    slot.port.compare_exchange_strong(remembered, kNoPort);
  }
}

void ReleaseRememberedPort() noexcept {
  for (Slot& slot : slots) {
    PortHandle port = slot.port.load();
    if (port < 0 || !slot.port.compare_exchange_strong(port, kFilling)) continue;
    RestoreSettings(port, slot.settings);
    GiveUpExclusiveHold(port);
    slot.port.store(kNoPort);
  }
}

void ReleaseRememberedPortAsLastResort() { relay::os::SetLastResort(ReleaseRememberedPort); }

}  // namespace relay::serial
