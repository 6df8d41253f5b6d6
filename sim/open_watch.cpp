/*
 * Turns inotify's open events on one device into a yes-or-no answer.
 */
#include "sim/open_watch.h"

#include <sys/inotify.h>

#include <array>
#include <cerrno>
#include <system_error>

#include "os/posix/retry_on_interrupt.h"

namespace relay::sim {

OpenWatch::OpenWatch(const std::string& device) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
  if (!fd_.Valid() || inotify_add_watch(fd_.Get(), device.c_str(), IN_OPEN) < 0)
    throw std::system_error(errno, std::generic_category(), "inotify on " + device);
}

// Only opens are watched, so any event is one.
bool OpenWatch::TakeOpens() {
  alignas(inotify_event) std::array<char, 4096> events{};
  bool opened = false;
  // Reads until the queue is empty, when the non-blocking descriptor makes read() fail with
  // EAGAIN. Three opens since the last call still give a single true.
  while (os::RetryOnInterrupt([&] { return read(fd_.Get(), events.data(), events.size()); }) > 0)
    opened = true;
  return opened;
}

}  // namespace relay::sim
