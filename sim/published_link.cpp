#include "sim/published_link.h"

#include <stdexcept>
#include <system_error>

namespace sim {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void Refuse(const fs::path& link, const std::string& why) {
  throw std::runtime_error("cannot create link " + link.string() + ": " + why);
}

void RemoveStaleLink(const fs::path& link) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(link, error);
  if (status.type() == fs::file_type::not_found) return;
  if (error) Refuse(link, error.message());
  if (status.type() != fs::file_type::symlink) Refuse(link, "something other than a link is there");
  if (!fs::remove(link, error) && error) Refuse(link, error.message());
}

}  // namespace

PublishedLink::PublishedLink(fs::path link, fs::path target)
    : link_(std::move(link)), target_(std::move(target)) {
  RemoveStaleLink(link_);
  std::error_code error;
  fs::create_symlink(target_, link_, error);
  if (error) Refuse(link_, error.message());
}

PublishedLink::~PublishedLink() {
  std::error_code error;
  if (fs::read_symlink(link_, error) == target_ && !error) fs::remove(link_, error);
}

}  // namespace sim
