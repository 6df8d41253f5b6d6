/*
 * Starts a child whose standard output goes to an inheritable temporary file, then reads that file
 * back from its start. RunProgram waits on the process handle and ends a child that outlasts the
 * limit; RunLinuxCommand looks into the file again and again until the shell's exit line shows. In
 * both, started stays false when the output file cannot be made or the child does not start.
 */
#include "tests/support/win32/run_program.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string_view>

namespace relay::testing {
namespace {

// RunProgram keeps this as one wait, RunLinuxCommand as 3000 looks 20 ms apart, so there the time
// spent reading comes on top.
constexpr DWORD kProgramTimeLimitMs = 60'000;
constexpr DWORD kLookEveryMs = 20;
constexpr std::string_view kExitLine = "\nexit ";

// Owns one handle. Close sets it to null, so closing again, or the destructor afterwards, does
// nothing; copies are ruled out because two owners would close the same handle twice.
class Handle {
 public:
  explicit Handle(HANDLE handle = nullptr) : handle_(handle) {}
  ~Handle() { Close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE Get() const { return handle_; }
  HANDLE* Out() { return &handle_; }
  void Close() {
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_;
};

// The whole file, read from its start.
std::string ReadAll(HANDLE from) {
  std::string text;
  // The child's inherited handle shares its file position with this one, so the position stands
  // where the child stopped writing; without going back, the read would find nothing.
  if (::SetFilePointer(from, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return text;
  std::array<char, 4096> buffer;
  DWORD got = 0;
  while (::ReadFile(from, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) &&
         got > 0)
    text.append(buffer.data(), got);
  return text;
}

// A file for the child's output, which it inherits. Under Wine a file reaches
// a Linux program as its descriptor, where a pipe would not reach it at all
// (nor would a file marked to be deleted on close).
class OutputFile {
 public:
  // GetTempFileNameA, given 0, creates the file to claim its name; CreateFileA then opens it again
  // for a handle the child can inherit. When a step fails the handle stays invalid, which callers
  // must check through Get.
  OutputFile() {
    char folder[MAX_PATH];
    if (::GetTempPathA(MAX_PATH, folder) == 0 || ::GetTempFileNameA(folder, "out", 0, name_) == 0)
      return;
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    handle_ = ::CreateFileA(name_, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            &inheritable, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  ~OutputFile() {
    if (handle_ == INVALID_HANDLE_VALUE) return;
    ::CloseHandle(handle_);
    ::DeleteFileA(name_);
  }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  HANDLE Get() const { return handle_; }

 private:
  char name_[MAX_PATH] = {};
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// This process's environment with `extra` added, as CreateProcessA takes
// it: "NAME=value" strings one after the other, each ended by a NUL, and a
// NUL after the last; empty when nothing is added, for the environment as it is.
std::string EnvironmentBlock(const std::vector<std::string>& extra) {
  if (extra.empty()) return {};
  std::string block;
  char* const strings = ::GetEnvironmentStringsA();
  for (const char* entry = strings; entry != nullptr && *entry != '\0';
       entry += std::strlen(entry) + 1) {
    const std::string_view text = entry;
    // The search starts at index 1 because Windows keeps entries such as "=C:=C:\dir", whose names
    // begin with "=". The name keeps its closing "=", so an added "PATH=x" replaces "PATH=..." but
    // leaves "PATHEXT=..." alone.
    const std::string_view name = text.substr(0, text.find('=', 1) + 1);
    bool replaced = false;
    for (const std::string& added : extra) replaced = replaced || added.starts_with(name);
    if (!replaced) block.append(text).push_back('\0');
  }
  if (strings != nullptr) ::FreeEnvironmentStringsA(strings);
  for (const std::string& added : extra) block.append(added).push_back('\0');
  block.push_back('\0');
  return block;
}

// The child's process and thread handles; none when it did not start.
std::optional<PROCESS_INFORMATION> Start(const std::string& program,
                                         const std::string& command_line, HANDLE output,
                                         const std::vector<std::string>& extra_env = {}) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  // With this flag the child takes all three handles from here, so input and error are filled in
  // with this process's own.
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = output;
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  std::string line = command_line;  // CreateProcessA may write into it
  std::string environment = EnvironmentBlock(extra_env);
  // TRUE lets the child inherit handles, without which the output handle would mean nothing to it.
  if (!::CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0,
                        environment.empty() ? nullptr : environment.data(), nullptr, &startup,
                        &process))
    return std::nullopt;
  return process;
}

}  // namespace

ProgramResult RunProgram(const std::string& program, const std::string& command_line,
                         const std::vector<std::string>& extra_env) {
  ProgramResult result;
  OutputFile output;
  if (output.Get() == INVALID_HANDLE_VALUE) return result;
  const std::optional<PROCESS_INFORMATION> process =
      Start(program, command_line, output.Get(), extra_env);
  result.started = process.has_value();
  if (!result.started) return result;
  // CreateProcessA leaves both handles for the caller to close; these owners do so on return.
  Handle process_handle(process->hProcess);
  Handle thread_handle(process->hThread);
  // A child still running at the limit is ended with status 1, and started stays true.
  // TerminateProcess does not wait for the end, so the second wait comes before the exit code and
  // output are read.
  if (::WaitForSingleObject(process->hProcess, kProgramTimeLimitMs) != WAIT_OBJECT_0) {
    ::TerminateProcess(process->hProcess, 1);
    ::WaitForSingleObject(process->hProcess, INFINITE);
  }
  ::GetExitCodeProcess(process->hProcess, &result.exit_code);
  result.output = ReadAll(output.Get());
  return result;
}

ProgramResult RunLinuxCommand(const std::string& command) {
  ProgramResult result;
  OutputFile output;
  if (output.Get() == INVALID_HANDLE_VALUE) return result;
  // The bare echo puts a line break before the exit line even if the command's output lacks one.
  // Output "ok" gives "ok\nexit 0\n", from which "ok" and 0 are returned.
  result.started =
      Start(WinePathOf("/bin/sh"), "sh -c \"" + command + "; status=$?; echo; echo exit $status\"",
            output.Get())
          .has_value();
  if (!result.started) return result;
  for (DWORD waited = 0; waited < kProgramTimeLimitMs; waited += kLookEveryMs) {
    result.output = ReadAll(output.Get());
    // The last match is taken, so an "exit 3" printed earlier by the command gives way to the
    // shell's line. The closing line break shows the number is whole: "exit 1" could still become
    // "exit 127".
    const std::size_t exit_line = result.output.rfind(kExitLine);
    if (exit_line != std::string::npos && result.output.back() == '\n') {
      result.exit_code = std::stoul(result.output.substr(exit_line + kExitLine.size()));
      result.output.erase(exit_line);
      return result;
    }
    ::Sleep(kLookEveryMs);
  }
  // The output keeps what the last look found, with nothing taken off.
  result.exit_code = kNoExitLine;
  return result;
}

// "/bin/sh" becomes "Z:\bin\sh". The path must be absolute: "Z:" before a relative one names a
// place under that drive's current folder.
std::string WinePathOf(const std::string& linux_path) {
  std::string path = "Z:" + linux_path;
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

// Wine's ntdll exports wine_get_version and Windows's does not, so finding the name is enough; it
// is not called.
bool RunningUnderWine() {
  const HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace relay::testing
