// Windows ports have no folder whose changes tell that a device came back
// (COM names are no files), so a wait is a plain sleep that Wake can cut
// short: a lost device is then looked for on the time-out alone.
#include <windows.h>

#include "os/folder_watch.h"

namespace relay::os {

struct FolderWatch::Descriptors {
  HANDLE wake = nullptr;
};

FolderWatch::FolderWatch(const std::vector<std::filesystem::path>&)
    : fds_(std::make_unique<Descriptors>()) {
  // Auto-reset: one Wake ends one wait. Without the event a wait still ends
  // on its time-out.
  fds_->wake = ::CreateEventA(nullptr, FALSE, FALSE, nullptr);
}

FolderWatch::~FolderWatch() {
  if (fds_->wake != nullptr) ::CloseHandle(fds_->wake);
}

bool FolderWatch::WaitForChange(std::chrono::milliseconds limit) {
  const auto wait_ms = static_cast<DWORD>(limit.count() > 0 ? limit.count() : 0);
  if (fds_->wake == nullptr)
    ::Sleep(wait_ms);
  else
    ::WaitForSingleObject(fds_->wake, wait_ms);
  return false;
}

void FolderWatch::Wake() noexcept {
  if (fds_->wake != nullptr) ::SetEvent(fds_->wake);
}

}  // namespace relay::os
