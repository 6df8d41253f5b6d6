#pragma once

#include <filesystem>

namespace sim {

// A symbolic link to the board's device that lives as long as this object.
// A symbolic link already at that place is taken to be left over from an
// earlier run and replaced; anything else there is never touched.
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

}  // namespace sim
