#include "tests/support/temporary_folder.h"

#include <random>
#include <system_error>

namespace relay::testing {

namespace fs = std::filesystem;

// As mkdtemp makes one, which Windows lacks: a new name until one is free,
// and the folder its owner's alone.
TemporaryFolder::TemporaryFolder(const std::string& prefix) {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    path_ = fs::temp_directory_path() / (prefix + "-" + std::to_string(random()));
    if (!fs::create_directory(path_)) continue;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::replace);
    return;
  }
  throw std::system_error(std::make_error_code(std::errc::file_exists),
                          "no free name for a folder " + prefix + "-N");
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
