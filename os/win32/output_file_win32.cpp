#include <windows.h>
// windows.h names its own ReplaceFile through a macro, which would rename
// ours to ReplaceFileA here and leave callers that never see windows.h
// unresolved.
#undef ReplaceFile

#include <atomic>
#include <string>
#include <utility>

#include "os/output_file.h"
#include "os/win32/error_code_win32.h"

namespace relay::os {
namespace {

namespace fs = std::filesystem;

// Files are the operator's, not the port's: these calls go straight to the
// system, with their last error in the project's vocabulary.
std::error_code LastFileError() { return ErrorCodeOf(GetLastError()); }

std::error_code WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) return LastFileError();
    if (written == 0) return std::make_error_code(std::errc::io_error);
    bytes.remove_prefix(written);
  }
  return {};
}

HANDLE OpenForWriting(const fs::path& path, DWORD disposition) {
  return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

class Win32OutputFile : public OutputFile {
 public:
  explicit Win32OutputFile(HANDLE file) : file_(file) {}
  ~Win32OutputFile() override {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  }
  Win32OutputFile(const Win32OutputFile&) = delete;
  Win32OutputFile& operator=(const Win32OutputFile&) = delete;

  std::error_code Write(std::string_view bytes) override {
    if (file_ == INVALID_HANDLE_VALUE) return std::make_error_code(std::errc::bad_file_descriptor);
    return WriteAll(file_, bytes);
  }

  std::error_code Sync() override {
    if (file_ == INVALID_HANDLE_VALUE) return std::make_error_code(std::errc::bad_file_descriptor);
    return FlushFileBuffers(file_) ? std::error_code{} : LastFileError();
  }

  std::error_code Close() override {
    if (file_ == INVALID_HANDLE_VALUE) return {};
    return CloseHandle(std::exchange(file_, INVALID_HANDLE_VALUE)) ? std::error_code{}
                                                                   : LastFileError();
  }

 private:
  HANDLE file_;
};

// A new file beside `path` that no one else uses, named after it, with this
// process's id and a counter so that two saves never meet.
HANDLE CreateBeside(const fs::path& path, fs::path& temporary) {
  static std::atomic<unsigned> counter{0};
  constexpr int kAttempts = 100;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    temporary = path.parent_path() /
                (path.filename().wstring() + L".tmp-" + std::to_wstring(GetCurrentProcessId()) +
                 L"-" + std::to_wstring(counter++));
    const HANDLE file = OpenForWriting(temporary, CREATE_NEW);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  SetLastError(ERROR_FILE_EXISTS);
  return INVALID_HANDLE_VALUE;
}

}  // namespace

std::unique_ptr<OutputFile> CreateOutputFile(const fs::path& path, std::error_code& why) {
  const HANDLE file = OpenForWriting(path, CREATE_ALWAYS);
  if (file == INVALID_HANDLE_VALUE) {
    why = LastFileError();
    return nullptr;
  }
  why.clear();
  return std::make_unique<Win32OutputFile>(file);
}

// Windows keeps no permission bits to carry over; the new file takes the
// folder's inherited access rules, as any file saved there would.
std::error_code ReplaceFile(const fs::path& path, std::string_view contents) {
  if (!path.has_filename()) return std::make_error_code(std::errc::is_a_directory);
  fs::path temporary;
  const HANDLE file = CreateBeside(path, temporary);
  if (file == INVALID_HANDLE_VALUE) return LastFileError();
  std::error_code failure = WriteAll(file, contents);
  if (!failure && !FlushFileBuffers(file)) failure = LastFileError();
  if (!CloseHandle(file) && !failure) failure = LastFileError();
  if (!failure && !MoveFileExW(temporary.c_str(), path.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    failure = LastFileError();
  if (failure) DeleteFileW(temporary.c_str());
  return failure;
}

}  // namespace relay::os
