#pragma once

#include <filesystem>
#include <string>

namespace relay::testing {

// A folder of the test's own, new and empty, under the system's temporary
// folder; removed with everything in it when this goes.
class TemporaryFolder {
 public:
  // `prefix` starts the folder's name, so that one left by a crash says whose.
  explicit TemporaryFolder(const std::string& prefix = "relay-test");
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& inside) const {
    return path_ / inside;
  }
  // Removes everything inside, for a test that starts over in the same folder.
  void Clear() const;
  // A folder inside, made, with only the owner let in (as a runtime folder is).
  std::filesystem::path PrivateFolder(const std::filesystem::path& inside) const;

 private:
  std::filesystem::path path_;
};

}  // namespace relay::testing
