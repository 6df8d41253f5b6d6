#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "sim/published_link.h"

namespace relay::sim {

// The board published under a name in the published-ports folder, for as long
// as this object lives: a link to its device, and beside it a record naming
// this process, from which the panel's search tells a live board from a link
// left behind by a simulator that was killed. Simulators publishing in the
// same folder take turns under a lock on it; each first clears away the
// links that such killed simulators left.
class PublishedPort {
 public:
  // Throws std::runtime_error saying why the board cannot be published: the
  // folder is not private, the name is taken by a live simulator (named by
  // its process id), or something else is there.
  PublishedPort(const std::filesystem::path& folder, const std::string& name,
                const std::filesystem::path& device);
  // Withdraws the link and the record.
  ~PublishedPort();
  PublishedPort(const PublishedPort&) = delete;
  PublishedPort& operator=(const PublishedPort&) = delete;

 private:
  void Publish(const std::filesystem::path& device);

  std::filesystem::path folder_;
  std::filesystem::path link_path_;
  std::optional<PublishedLink> link_;
};

}  // namespace relay::sim
