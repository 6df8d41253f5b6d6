#pragma once

// Tells when something appears or changes in a few folders, so that a lost
// device is looked for when it may have come back rather than by polling.

#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

namespace relay::os {

class FolderWatch {
 public:
  // Folders that do not exist (yet) are left out.
  explicit FolderWatch(const std::vector<std::filesystem::path>& folders);
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // Waits until an entry in one of the folders is created, moved in or has
  // its attributes changed, until Wake, or until `limit` passes; true for a
  // change. Sleeps meanwhile: no time on the processor.
  bool WaitForChange(std::chrono::milliseconds limit);

  // Ends a wait at once, now or the next one; from any thread.
  void Wake() noexcept;

 private:
  struct Descriptors;
  std::unique_ptr<Descriptors> fds_;
};

}  // namespace relay::os
