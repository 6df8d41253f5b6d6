#pragma once

#include <filesystem>

namespace relay::sim {

// A symbolic link to the board's device that lives as long as this object.
// It is made only where nothing is yet: whatever is already at that place,
// link or file, belongs to somebody else and is never replaced.
class PublishedLink {
 public:
  // Throws std::runtime_error saying why the link cannot be made.
  PublishedLink(std::filesystem::path link, std::filesystem::path target);
  // Removes the link, unless someone has since pointed it elsewhere.
  ~PublishedLink();
  PublishedLink(const PublishedLink&) = delete;
  PublishedLink& operator=(const PublishedLink&) = delete;

  const std::filesystem::path& Path() const { return link_; }

 private:
  std::filesystem::path link_;
  std::filesystem::path target_;
};

}  // namespace relay::sim
