/*
 * Reads a password from the first line of a small file, and tests whether other named files can be
 * read. ReadPasswordFile opens the file once and passes that descriptor first to OpenToOthers,
 * then to ReadSmallFile, so the checks and the read concern the same file. Every failure comes
 * back as a FileRefusal naming the path.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "bridge/secret_file.h"
#include "os/posix/retry_on_interrupt.h"
#include "os/posix/unique_fd.h"

namespace relay::bridge {
namespace {

constexpr std::size_t kLongestSecretFile = 4096;

FileRefusal Refusal(const std::filesystem::path& path, const std::string& why) {
  return {"cannot use " + path.string() + ": " + why};
}

// The mask drops the file type bits: 0100644 becomes "0644".
std::string ModeText(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// The mode is the opened file's own, so it cannot change between the look
// and the read.
std::optional<FileRefusal> OpenToOthers(const std::filesystem::path& path, int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return Refusal(path, std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return Refusal(path, "not a regular file");
  if ((st.st_mode & (S_IRGRP | S_IROTH)) != 0)
    return Refusal(path, "group or others may read it (mode " + ModeText(st.st_mode) +
                             "); make it readable by its owner only (chmod 600)");
  return std::nullopt;
}

std::variant<std::string, FileRefusal> ReadSmallFile(const std::filesystem::path& path, int fd) {
  // One byte more than the limit, so that a file of 4096 bytes passes and one of 4097 is noticed.
  // It also keeps room in the buffer at each read: a read of zero bytes would return 0 and look
  // like the end of the file.
  std::string content(kLongestSecretFile + 1, '\0');
  std::size_t have = 0;
  for (;;) {
    // A read may return less than asked for, so each one continues after the bytes already had,
    // until 0 marks the end.
    const ssize_t got = os::RetryOnInterrupt(
        [&] { return ::read(fd, content.data() + have, content.size() - have); });
    if (got < 0) return Refusal(path, std::strerror(errno));
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
    if (have > kLongestSecretFile) return Refusal(path, "longer than a password file can be");
  }
  content.resize(have);
  return content;
}

}  // namespace

std::variant<std::string, FileRefusal> ReadPasswordFile(const std::filesystem::path& path) {
  os::UniqueFd fd(os::RetryOnInterrupt([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }));
  if (!fd.Valid()) return Refusal(path, std::strerror(errno));
  if (auto refusal = OpenToOthers(path, fd.Get())) return *refusal;
  auto content = ReadSmallFile(path, fd.Get());
  if (auto* refusal = std::get_if<FileRefusal>(&content)) return *refusal;
  std::string& text = std::get<std::string>(content);
  // With no newline find gives npos and the whole text is kept. "abc\r\nnote" becomes "abc"; other
  // blanks stay part of the password.
  text = text.substr(0, text.find('\n'));
  if (text.ends_with('\r')) text.pop_back();
  if (text.empty()) return Refusal(path, "its first line is empty");
  return text;
}

std::optional<FileRefusal> UnreadableFile(const std::filesystem::path& path) {
  if (::access(path.c_str(), R_OK) != 0) return Refusal(path, std::strerror(errno));
  std::error_code error;
  // With an error code given, a failed look returns false instead of throwing, and so is refused
  // as well.
  if (!std::filesystem::is_regular_file(path, error)) return Refusal(path, "not a regular file");
  return std::nullopt;
}

}  // namespace relay::bridge
