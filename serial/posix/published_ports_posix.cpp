#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include "os/posix/retry_on_interrupt.h"
#include "os/posix/unique_fd.h"
#include "os/runtime_folder.h"
#include "serial/published_ports.h"
#include "serial/stale_link.h"

namespace relay::serial {
using relay::os::RetryOnInterrupt;
using relay::os::UniqueFd;

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kRecordEnd = ".owner";

[[noreturn]] void ThrowErrno(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// A whole decimal number, or nothing.
template <typename Number>
std::optional<Number> ParseNumber(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// When the process started, in clock ticks since boot: with its id, it tells
// the process apart from a later one given the same id.
std::optional<unsigned long long> StartTime(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(file, line)) return std::nullopt;
  // The command name, in parentheses, may itself hold spaces and ')'.
  const std::size_t name_end = line.rfind(')');
  if (name_end == std::string::npos) return std::nullopt;
  std::istringstream fields(line.substr(name_end + 1));
  std::string field;
  // Fields from the state (the third) on; the start time is the 22nd.
  for (int number = 3; number <= 22; ++number) {
    if (!(fields >> field)) return std::nullopt;
  }
  return ParseNumber<unsigned long long>(field);
}

struct OwnerRecord {
  pid_t pid = 0;
  unsigned long long start_time = 0;
};

std::string RecordText(const OwnerRecord& record) {
  return std::to_string(record.pid) + ' ' + std::to_string(record.start_time) + '\n';
}

// The record as written by WriteOwnerRecord; nothing for anything else,
// including a link put in its place.
std::optional<OwnerRecord> ReadOwnerRecord(const fs::path& path) {
  const UniqueFd fd(RetryOnInterrupt(
      [&] { return open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK); }));
  if (!fd.Valid()) return std::nullopt;
  struct stat st {};
  if (fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  std::array<char, 64> buffer{};
  const ssize_t got =
      RetryOnInterrupt([&] { return read(fd.Get(), buffer.data(), buffer.size()); });
  if (got <= 0) return std::nullopt;
  const std::string_view text(buffer.data(), static_cast<std::size_t>(got));
  const std::size_t space = text.find(' ');
  if (space == std::string_view::npos || !text.ends_with('\n')) return std::nullopt;
  const auto pid = ParseNumber<pid_t>(text.substr(0, space));
  const auto start_time =
      ParseNumber<unsigned long long>(text.substr(space + 1, text.size() - space - 2));
  if (!pid || *pid <= 0 || !start_time) return std::nullopt;
  return OwnerRecord{*pid, *start_time};
}

// True when one of the process's descriptors is the character device `device`.
bool HoldsDevice(pid_t pid, dev_t device) {
  const std::string fd_dir = "/proc/" + std::to_string(pid) + "/fd";
  DIR* dir = opendir(fd_dir.c_str());
  if (dir == nullptr) return false;
  bool holds = false;
  while (const dirent* entry = readdir(dir)) {
    struct stat st {};
    // Following the descriptor's link reaches the open file itself.
    if (entry->d_name[0] != '.' && fstatat(dirfd(dir), entry->d_name, &st, 0) == 0 &&
        S_ISCHR(st.st_mode) && st.st_rdev == device) {
      holds = true;
      break;
    }
  }
  closedir(dir);
  return holds;
}

void WriteAll(int fd, std::string_view text, const fs::path& path) {
  while (!text.empty()) {
    const ssize_t put = RetryOnInterrupt([&] { return write(fd, text.data(), text.size()); });
    if (put < 0) ThrowErrno("cannot write " + path.string());
    text.remove_prefix(static_cast<std::size_t>(put));
  }
}

}  // namespace

fs::path PublishedPortsDir() { return relay::os::RuntimeFolder() / "ports"; }

bool IsPublishableName(std::string_view name) {
  return !name.empty() && !name.starts_with('.') && name.find('/') == std::string_view::npos;
}

fs::path OwnerRecordPath(const fs::path& link) {
  return link.parent_path() / ("." + link.filename().string() + std::string(kRecordEnd));
}

std::optional<fs::path> LinkOfOwnerRecord(const fs::path& file) {
  const std::string name = file.filename().string();
  if (!name.starts_with('.') || !name.ends_with(kRecordEnd)) return std::nullopt;
  const std::string link_name = name.substr(1, name.size() - 1 - kRecordEnd.size());
  if (!IsPublishableName(link_name)) return std::nullopt;
  return file.parent_path() / link_name;
}

bool IsUnfinishedOwnerRecord(const fs::path& file) {
  const std::string name = file.filename().string();
  return name.starts_with('.') && name.find(std::string(kRecordEnd) + ".") != std::string::npos;
}

void WriteOwnerRecord(const fs::path& link) {
  const std::optional<unsigned long long> start_time = StartTime(getpid());
  if (!start_time) {
    throw std::system_error(std::make_error_code(std::errc::no_such_process),
                            "cannot read this process's start time");
  }
  const fs::path record = OwnerRecordPath(link);
  std::string temporary = record.string() + ".XXXXXX";
  const UniqueFd fd(mkostemp(temporary.data(), O_CLOEXEC));
  if (!fd.Valid()) ThrowErrno("cannot create a file beside " + record.string());
  try {
    WriteAll(fd.Get(), RecordText({getpid(), *start_time}), temporary);
    if (rename(temporary.c_str(), record.c_str()) != 0)
      ThrowErrno("cannot write " + record.string());
  } catch (...) {
    unlink(temporary.c_str());
    throw;
  }
}

std::optional<pid_t> RecordedOwner(const fs::path& link) {
  const std::optional<OwnerRecord> record = ReadOwnerRecord(OwnerRecordPath(link));
  if (!record || StartTime(record->pid) != record->start_time) return std::nullopt;
  return record->pid;
}

std::optional<pid_t> LivePublisher(const fs::path& link) {
  struct stat device {};
  if (stat(link.c_str(), &device) != 0 || !S_ISCHR(device.st_mode)) return std::nullopt;
  const std::optional<pid_t> owner = RecordedOwner(link);
  if (!owner || !HoldsDevice(*owner, device.st_rdev)) return std::nullopt;
  return owner;
}

// A published board is a link to a character device with a record beside it;
// whatever else the name is, the backend's own checks judge it.
bool IsStalePublishedLink(const std::string& device) {
  std::error_code error;
  if (!fs::is_symlink(fs::symlink_status(device, error))) return false;
  return fs::is_character_file(device, error) && fs::exists(OwnerRecordPath(device), error) &&
         !LivePublisher(device);
}

}  // namespace relay::serial
