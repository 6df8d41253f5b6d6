#include "sim/published_port.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <stdexcept>
#include <system_error>
#include <vector>

#include "os/posix/retry_on_interrupt.h"
#include "os/posix/unique_fd.h"
#include "os/runtime_folder.h"
#include "serial/published_ports.h"

namespace relay::sim {

namespace fs = std::filesystem;

namespace {

// Held while a simulator judges and changes the folder, so that two never
// take the same name at once. The kernel lets go of it when a killed
// simulator's descriptors close.
class FolderLock {
 public:
  explicit FolderLock(const fs::path& folder)
      : fd_(relay::os::RetryOnInterrupt(
            [&] { return open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); })) {
    if (!fd_.Valid() ||
        relay::os::RetryOnInterrupt([&] { return flock(fd_.Get(), LOCK_EX); }) != 0) {
      throw std::system_error(errno, std::generic_category(), "cannot lock " + folder.string());
    }
  }

 private:
  relay::os::UniqueFd fd_;
};

std::vector<fs::path> Entries(const fs::path& folder) {
  std::vector<fs::path> entries;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    entries.push_back(entry.path());
  }
  return entries;
}

bool IsSymlink(const fs::path& path) {
  std::error_code error;
  return fs::is_symlink(fs::symlink_status(path, error));
}

// A link whose simulator is gone. Simulators link pseudo-terminals only and
// record themselves beside the link; a link of any other kind was put there
// by somebody else and stays.
bool IsLeftOverLink(const fs::path& link) {
  if (!IsSymlink(link) || relay::serial::LivePublisher(link)) return false;
  std::error_code error;
  const std::string target = fs::read_symlink(link, error).string();
  return (!error && target.starts_with("/dev/pts/")) ||
         fs::exists(fs::symlink_status(relay::serial::OwnerRecordPath(link), error));
}

void RemoveLeftOvers(const fs::path& folder) {
  std::error_code error;
  for (const fs::path& path : Entries(folder)) {
    if (relay::serial::IsPublishableName(path.filename().string()) && IsLeftOverLink(path)) {
      fs::remove(path, error);
      fs::remove(relay::serial::OwnerRecordPath(path), error);
    }
  }
  for (const fs::path& path : Entries(folder)) {
    // Under the folder's lock nobody is writing a record now.
    const std::optional<fs::path> link = relay::serial::LinkOfOwnerRecord(path);
    if ((link && !relay::serial::LivePublisher(*link)) ||
        relay::serial::IsUnfinishedOwnerRecord(path)) {
      fs::remove(path, error);
    }
  }
}

}  // namespace

PublishedPort::PublishedPort(const fs::path& folder, const std::string& name,
                             const fs::path& device)
    : folder_(folder), link_path_(folder / name) {
  if (!relay::serial::IsPublishableName(name)) {
    throw std::runtime_error("cannot publish as '" + name + "': not a plain file name");
  }
  relay::os::EnsurePrivateRuntimeFolder(folder_);
  FolderLock lock(folder_);
  RemoveLeftOvers(folder_);
  Publish(device);
}

void PublishedPort::Publish(const fs::path& device) {
  const std::string name = link_path_.filename().string();
  std::error_code error;
  if (fs::symlink_status(link_path_, error).type() != fs::file_type::not_found) {
    if (const std::optional<pid_t> owner = relay::serial::LivePublisher(link_path_)) {
      throw std::runtime_error("cannot publish as '" + name +
                               "': that name is in use by the simulator with process id " +
                               std::to_string(*owner) + " (" + link_path_.string() + ")");
    }
    throw std::runtime_error("cannot publish as '" + name + "': " + link_path_.string() +
                             " is already there, and is no simulator's link");
  }
  // The record first: a link without one is taken for a dead simulator's.
  relay::serial::WriteOwnerRecord(link_path_);
  try {
    link_.emplace(link_path_, device);
  } catch (...) {
    fs::remove(relay::serial::OwnerRecordPath(link_path_), error);
    throw;
  }
}

PublishedPort::~PublishedPort() {
  std::optional<FolderLock> lock;
  try {
    lock.emplace(folder_);
  } catch (const std::exception&) {
    // Withdraw all the same: a link left behind is worse than one removed
    // without taking turns.
  }
  link_.reset();
  if (relay::serial::RecordedOwner(link_path_) == getpid()) {
    std::error_code error;
    fs::remove(relay::serial::OwnerRecordPath(link_path_), error);
  }
}

}  // namespace relay::sim
