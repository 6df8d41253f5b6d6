/*
 * Makes a pseudo-terminal pair for tests and carries bytes over its master side, each descriptor
 * having a single owner that closes it. Setting up and writing throw with the errno of the call
 * that failed, while reading ends quietly and returns what it has so far.
 */
#include "serial/testing/pseudo_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "serial/retry_on_interrupt.h"

namespace serial::test_support {
namespace {

[[noreturn]] void Fail(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

bool WaitReadable(int fd, std::chrono::milliseconds limit) {
  pollfd watched{fd, POLLIN, 0};
  const int wait_ms = static_cast<int>(limit.count());
  // A hang-up or an error alone also makes poll return a positive count; without the POLLIN test
  // it would pass for data.
  return RetryOnInterrupt([&] { return ::poll(&watched, 1, wait_ms); }) > 0 &&
         (watched.revents & POLLIN) != 0;
}

}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  // Without this test a self-move would close the descriptor and keep -1.
  if (this != &other) {
    Reset();
    fd_ = other.Release();
  }
  return *this;
}

int UniqueFd::Release() noexcept {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

void UniqueFd::Reset() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

PseudoTerminal::PseudoTerminal() {
  master_ = UniqueFd(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (master_.Get() < 0) Fail("posix_openpt");
  // The slave cannot be opened by its path until it is unlocked.
  if (::grantpt(master_.Get()) != 0 || ::unlockpt(master_.Get()) != 0) Fail("unlockpt");
  char path[128];
  if (::ptsname_r(master_.Get(), path, sizeof path) != 0) Fail("ptsname_r");
  slave_path_ = path;
  slave_ = UniqueFd(RetryOnInterrupt([&] { return ::open(path, O_RDWR | O_NOCTTY | O_CLOEXEC); }));
  if (slave_.Get() < 0) Fail("open slave");
}

void PseudoTerminal::WriteToPort(std::string_view bytes) const {
  while (!bytes.empty()) {
    const ssize_t put =
        RetryOnInterrupt([&] { return ::write(master_.Get(), bytes.data(), bytes.size()); });
    if (put < 0) Fail("write master");
    // A write may take only part: if 3 of 10 bytes went, the next round sends the other 7.
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

std::string PseudoTerminal::ReadFromPort(std::size_t max, std::chrono::milliseconds limit) const {
  std::string got;
  // The limit starts afresh for each piece. With max 300 and plenty waiting, the reads ask for 256
  // bytes and then for 44.
  while (got.size() < max && WaitReadable(master_.Get(), limit)) {
    char buffer[256];
    const std::size_t want = std::min(sizeof buffer, max - got.size());
    const ssize_t n = RetryOnInterrupt([&] { return ::read(master_.Get(), buffer, want); });
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

}  // namespace serial::test_support
