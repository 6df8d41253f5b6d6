// The folder watch on inotify, with a pipe to end a wait from another thread.
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>

#include "os/folder_watch.h"
#include "os/posix/retry_on_interrupt.h"
#include "os/posix/unique_fd.h"

namespace relay::os {

struct FolderWatch::Descriptors {
  UniqueFd changes;
  UniqueFd wake_read;
  UniqueFd wake_write;
};

namespace {

// udev creates a device node first and gives it its group and mode after,
// so a change of attributes is news too.
constexpr std::uint32_t kNews = IN_CREATE | IN_MOVED_TO | IN_ATTRIB;

void Drain(int fd) {
  std::array<char, 4096> buffer;
  while (RetryOnInterrupt([&] { return ::read(fd, buffer.data(), buffer.size()); }) > 0) {
  }
}

}  // namespace

// Without inotify (its limits reached, say) or the pipe, a wait is a plain
// sleep: the device is then looked for on the time-out alone.
FolderWatch::FolderWatch(const std::vector<std::filesystem::path>& folders)
    : fds_(std::make_unique<Descriptors>()) {
  fds_->changes = UniqueFd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  for (const auto& folder : folders)
    if (fds_->changes.Valid()) ::inotify_add_watch(fds_->changes.Get(), folder.c_str(), kNews);
  int wake[2];
  if (::pipe2(wake, O_NONBLOCK | O_CLOEXEC) == 0) {
    fds_->wake_read = UniqueFd(wake[0]);
    fds_->wake_write = UniqueFd(wake[1]);
  }
}

FolderWatch::~FolderWatch() = default;

bool FolderWatch::WaitForChange(std::chrono::milliseconds limit) {
  std::array<pollfd, 2> watched{
      {{fds_->changes.Get(), POLLIN, 0}, {fds_->wake_read.Get(), POLLIN, 0}}};
  const int wait_ms = static_cast<int>(limit.count());
  if (RetryOnInterrupt([&] { return ::poll(watched.data(), watched.size(), wait_ms); }) <= 0)
    return false;
  Drain(fds_->wake_read.Get());
  if ((watched[0].revents & POLLIN) == 0) return false;
  Drain(fds_->changes.Get());
  return true;
}

void FolderWatch::Wake() noexcept {
  const char byte = 1;
  [[maybe_unused]] const ssize_t ignored = ::write(fds_->wake_write.Get(), &byte, 1);
}

}  // namespace relay::os
