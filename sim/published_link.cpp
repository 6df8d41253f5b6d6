#include "sim/published_link.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace relay::sim {

namespace fs = std::filesystem;

PublishedLink::PublishedLink(fs::path link, fs::path target)
    : link_(std::move(link)), target_(std::move(target)) {
  // symlink() never replaces anything, so there is no moment between looking
  // and making in which somebody else's file could be lost.
  if (symlink(target_.c_str(), link_.c_str()) != 0) {
    const std::string why = errno == EEXIST
                                ? "something is already there, and it is not ours to replace"
                                : std::strerror(errno);
    throw std::runtime_error("cannot create link " + link_.string() + ": " + why);
  }
}

PublishedLink::~PublishedLink() {
  std::error_code error;
  if (fs::read_symlink(link_, error) == target_ && !error) fs::remove(link_, error);
}

}  // namespace relay::sim
