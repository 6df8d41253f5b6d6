/*
 * Starts a program with its standard output and error on two pipes, and gives a test bounded ways
 * to read them, signal it and collect its exit status. A read turns its timeout into one deadline
 * on the steady clock, so output arriving in many small pieces cannot stretch the wait. Bytes read
 * past a line stay in out_buffer_, which ReadLine and ReadAllOutput share. Once the child is
 * reaped, reaped_ bars further signals and waits, since the kernel may give its number to another
 * process.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <thread>

#include "os/posix/retry_on_interrupt.h"
#include "tests/support/descriptor_io.h"

extern char** environ;

namespace relay::testing {
namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::string> Environment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    // The name keeps its '=', so an extra "PATH=/x" replaces "PATH=/bin" but leaves "PATHEXT=1"
    // alone.
    const std::string name = text.substr(0, text.find('=') + 1);
    bool replaced = false;
    for (const std::string& e : extra) replaced = replaced || e.starts_with(name);
    if (!replaced) env.push_back(text);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// The pointers lead into `texts` itself, so it must outlive them and stay unchanged. The closing
// null is how posix_spawn finds the end of argv and envp.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Appends what `fd` has before `deadline`; false at end of file or time-out.
bool ReadSome(int fd, std::string& into, Clock::time_point deadline) {
  // Rounding up turns a last 0.3 ms into a 1 ms wait; truncating would give 0 and end before the
  // deadline.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  if (left.count() <= 0 || !WaitReadable(fd, left)) return false;
  std::array<char, 4096> buffer{};
  const ssize_t n =
      relay::os::RetryOnInterrupt([&] { return read(fd, buffer.data(), buffer.size()); });
  if (n <= 0) return false;
  into.append(buffer.data(), static_cast<std::size_t>(n));
  return true;
}

std::string ReadToEnd(int fd, std::string text, std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  while (ReadSome(fd, text, deadline)) {
  }
  return text;
}

}  // namespace

ChildProcess::ChildProcess(const ProgramRunner& runner, const std::vector<std::string>& args)
    : ChildProcess(runner.Program(), args, runner.Environment()) {}

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::vector<std::string>& extra_env) {
  std::array<int, 2> out{};
  std::array<int, 2> err{};
  if (pipe2(out.data(), O_CLOEXEC) != 0) return;
  out_.Reset(out[0]);
  // The parent's write ends close when the constructor returns. Left open, they would keep the
  // pipes from reaching end of file after the child exits.
  relay::os::UniqueFd out_write(out[1]);
  if (pipe2(err.data(), O_CLOEXEC) != 0) return;
  err_.Reset(err[0]);
  relay::os::UniqueFd err_write(err[1]);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 makes the copies on 1 and 2 without close-on-exec, so they survive into the program while
  // the original pipe descriptors close there.
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  std::vector<std::string> argv_texts{program};
  argv_texts.insert(argv_texts.end(), args.begin(), args.end());
  std::vector<std::string> env_texts = Environment(extra_env);
  std::vector<char*> argv = Pointers(argv_texts);
  std::vector<char*> envp = Pointers(env_texts);
  if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
    pid_ = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess() {
  if (pid_ <= 0 || reaped_) return;
  // SIGKILL cannot be caught or ignored, so the wait below needs no time limit.
  kill(pid_, SIGKILL);
  relay::os::RetryOnInterrupt([&] { return waitpid(pid_, nullptr, 0); });
}

std::optional<std::string> ChildProcess::ReadLine(std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  // The buffer is searched before the pipe is read: when "a\nb\n" comes in one read, the second
  // call returns "b" without waiting.
  std::size_t end = out_buffer_.find('\n');
  while (end == std::string::npos && ReadSome(out_.Get(), out_buffer_, deadline)) {
    end = out_buffer_.find('\n');
  }
  // An unfinished line stays in the buffer for a later ReadLine or ReadAllOutput.
  if (end == std::string::npos) return std::nullopt;
  std::string line = out_buffer_.substr(0, end);
  out_buffer_.erase(0, end + 1);
  return line;
}

std::string ChildProcess::ReadAllOutput(std::chrono::milliseconds timeout) {
  return ReadToEnd(out_.Get(), std::exchange(out_buffer_, {}), timeout);
}

std::string ChildProcess::ReadAllErrors(std::chrono::milliseconds timeout) {
  return ReadToEnd(err_.Get(), {}, timeout);
}

void ChildProcess::Signal(int signal_number) {
  if (pid_ > 0 && !reaped_) kill(pid_, signal_number);
}

std::optional<int> ChildProcess::WaitForExit(std::chrono::milliseconds timeout) {
  if (pid_ <= 0 || reaped_) return exit_status_;
  const Clock::time_point deadline = Clock::now() + timeout;
  int status = 0;
  // Polling keeps this free of SIGCHLD handling; the period is far below
  // any wait a test makes.
  while (relay::os::RetryOnInterrupt([&] { return waitpid(pid_, &status, WNOHANG); }) == 0) {
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  reaped_ = true;
  if (WIFEXITED(status)) exit_status_ = WEXITSTATUS(status);
  return exit_status_;
}

ProgramOutcome Finish(ChildProcess& child, std::chrono::milliseconds limit) {
  ProgramOutcome outcome;
  outcome.out = child.ReadAllOutput(limit);
  outcome.err = child.ReadAllErrors(limit);
  outcome.status = child.WaitForExit(limit);
  return outcome;
}

}  // namespace relay::testing
