#pragma once

// The files the panel writes at the operator's request: the traffic record,
// written as bytes come, and the saved console log, put in place whole. The
// platform's calls stay behind this header (posix/ and win32/output_file_*.cpp).

#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>

namespace relay::os {

// A file open for writing, from its start.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  // Writes all of `bytes` after what was written before, or says why not.
  virtual std::error_code Write(std::string_view bytes) = 0;
  // Has the device hold what was written so far. A disk that was removed or
  // filled up after the writes were accepted says so here at the latest.
  virtual std::error_code Sync() = 0;
  // Releases the file; what a delayed write-back met is reported here. Once
  // closed, the file takes no more calls.
  virtual std::error_code Close() = 0;
};

// Creates `path`, or empties the file there, for writing. Null, with `why`,
// when it cannot.
std::unique_ptr<OutputFile> CreateOutputFile(const std::filesystem::path& path,
                                             std::error_code& why);

// Puts `contents` at `path` whole or not at all: they go to a new file in the
// same folder, reach the disk, and that file is renamed over `path`. On
// failure whatever was at `path` is as it was and no new file remains. A
// file replaced keeps its permissions (on Windows, which has no permission
// bits, the folder's inherited access rules apply).
std::error_code ReplaceFile(const std::filesystem::path& path, std::string_view contents);

}  // namespace relay::os
