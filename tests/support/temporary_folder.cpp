#include "tests/support/temporary_folder.h"

#include <stdlib.h>

#include <cerrno>
#include <system_error>

namespace relay::testing {

namespace fs = std::filesystem;

TemporaryFolder::TemporaryFolder(const std::string& prefix) {
  std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr)
    throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
  path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
  std::error_code ignored;  // nothing to tell a test that has ended
  fs::remove_all(path_, ignored);
}

void TemporaryFolder::Clear() const {
  for (const fs::directory_entry& entry : fs::directory_iterator(path_)) fs::remove_all(entry);
}

fs::path TemporaryFolder::PrivateFolder(const fs::path& inside) const {
  const fs::path folder = path_ / inside;
  fs::create_directories(folder);
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
  return folder;
}

}  // namespace relay::testing
