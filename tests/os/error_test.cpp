// The one table of words for the system's causes, however the system
// reports them.
#include "os/error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace relay::os {
namespace {

TEST(ErrorWords, SayTheCauseWhateverCategoryCarriesIt) {
  const struct {
    std::error_code why;
    const char* words;
  } kCases[] = {
      {{ENOENT, std::generic_category()}, "no such device"},
      {{ENOENT, std::system_category()}, "no such device"},
      {std::make_error_code(std::errc::device_or_resource_busy), "busy: held by another program"},
      {{EACCES, std::generic_category()}, "permission denied"},
  };
  for (const auto& c : kCases) EXPECT_EQ(Describe(c.why), c.words) << c.why.message();
}

// This cause must have no row in the table. If one is added for it, the test needs another cause,
// or it no longer covers the fallback.
TEST(ErrorWords, LeaveTheSystemsMessageForWhatTheTableLacks) {
  const std::error_code why = std::make_error_code(std::errc::no_space_on_device);
  EXPECT_EQ(Describe(why), why.message());
}

}  // namespace
}  // namespace relay::os
