#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <optional>
#include <string>
#include <utility>

#include "os/output_file.h"
#include "os/posix/file_calls.h"
#include "os/posix/retry_on_interrupt.h"

namespace relay::os {
namespace {

namespace fs = std::filesystem;

std::error_code LastError() { return {errno, std::generic_category()}; }

std::error_code WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written =
        RetryOnInterrupt([&] { return Files().write(fd, bytes.data(), bytes.size()); });
    if (written < 0) return LastError();
    if (written == 0) return std::make_error_code(std::errc::io_error);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

// On Linux the descriptor is gone even when close reports EINTR, and nothing
// written is lost by the interruption itself.
std::error_code CloseChecked(int fd) {
  if (Files().close(fd) != 0 && errno != EINTR) return LastError();
  return {};
}

int OpenForWriting(const char* path, int flags) {
  return RetryOnInterrupt(
      [&] { return Files().open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC | flags, 0666); });
}

class PosixOutputFile : public OutputFile {
 public:
  explicit PosixOutputFile(int fd) : fd_(fd) {}
  // Reached open only when the owner gave up on the file after a failure it
  // reports itself; a second report from here would say nothing new.
  ~PosixOutputFile() override {
    if (fd_ >= 0) Files().close(fd_);
  }
  PosixOutputFile(const PosixOutputFile&) = delete;
  PosixOutputFile& operator=(const PosixOutputFile&) = delete;

  std::error_code Write(std::string_view bytes) override {
    if (fd_ < 0) return std::make_error_code(std::errc::bad_file_descriptor);
    return WriteAll(fd_, bytes);
  }

  // Pipes, terminals and character devices cannot be synced (EINVAL): the
  // system holds nothing back for them, so there is nothing to wait for.
  std::error_code Sync() override {
    if (fd_ < 0) return std::make_error_code(std::errc::bad_file_descriptor);
    if (RetryOnInterrupt([&] { return Files().fdatasync(fd_); }) == 0 || errno == EINVAL) return {};
    return LastError();
  }

  std::error_code Close() override {
    if (fd_ < 0) return {};
    return CloseChecked(std::exchange(fd_, -1));
  }

 private:
  int fd_;
};

// A new file beside `path` that no one else uses: hidden, named after `path`,
// with this process's id and a counter so that two saves never meet.
int CreateBeside(const fs::path& path, std::string& temporary) {
  static std::atomic<unsigned> counter{0};
  constexpr int kAttempts = 100;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const fs::path candidate =
        path.parent_path() / ("." + path.filename().string() + ".tmp-" + std::to_string(getpid()) +
                              "-" + std::to_string(counter++));
    temporary = candidate.string();
    const int fd = OpenForWriting(temporary.c_str(), O_CREAT | O_EXCL);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// The mode of the regular file at `path`, none when there is no file yet.
std::error_code ExistingMode(const fs::path& path, std::optional<mode_t>& mode) {
  struct stat status {};
  if (Files().stat(path.c_str(), &status) != 0)
    return errno == ENOENT ? std::error_code{} : LastError();
  if (S_ISDIR(status.st_mode)) return std::make_error_code(std::errc::is_a_directory);
  if (S_ISREG(status.st_mode)) mode = status.st_mode & 07777;
  return {};
}

std::error_code FillAndClose(int fd, std::string_view contents, std::optional<mode_t> mode) {
  std::error_code failure = WriteAll(fd, contents);
  if (!failure && mode && Files().fchmod(fd, *mode) != 0) failure = LastError();
  if (!failure && RetryOnInterrupt([&] { return Files().fsync(fd); }) != 0) failure = LastError();
  const std::error_code closing = CloseChecked(fd);
  return failure ? failure : closing;
}

// The new name is in place already when this runs. A folder that cannot be
// synced (some network and FUSE file systems refuse) leaves the rename to the
// system's own write-back, which is no reason to call the save failed.
void SyncFolder(const fs::path& folder) {
  const int fd = RetryOnInterrupt([&] {
    return Files().open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC,
                        0);
  });
  if (fd < 0) return;
  RetryOnInterrupt([&] { return Files().fsync(fd); });
  Files().close(fd);
}

}  // namespace

std::unique_ptr<OutputFile> CreateOutputFile(const fs::path& path, std::error_code& why) {
  const int fd = OpenForWriting(path.c_str(), O_CREAT | O_TRUNC);
  if (fd < 0) {
    why = LastError();
    return nullptr;
  }
  why.clear();
  return std::make_unique<PosixOutputFile>(fd);
}

std::error_code ReplaceFile(const fs::path& path, std::string_view contents) {
  if (!path.has_filename()) return std::make_error_code(std::errc::is_a_directory);
  std::optional<mode_t> mode;
  if (const std::error_code failure = ExistingMode(path, mode)) return failure;
  std::string temporary;
  const int fd = CreateBeside(path, temporary);
  if (fd < 0) return LastError();
  std::error_code failure = FillAndClose(fd, contents, mode);
  if (!failure && Files().rename(temporary.c_str(), path.c_str()) != 0) failure = LastError();
  if (failure) {
    // Our own new file; if even this fails there is nothing more to try, and
    // the failure that matters is the one reported.
    Files().unlink(temporary.c_str());
    return failure;
  }
  SyncFolder(path.parent_path());
  return {};
}

}  // namespace relay::os
