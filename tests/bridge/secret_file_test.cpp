/*
 * Checks ReadPasswordFile and UnreadableFile against real files in a temporary folder. The
 * fixture's Write makes a file with given content and mode, and the tests look at the password or
 * the refusal that comes back.
 */
#include "bridge/secret_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/temporary_folder.h"

namespace relay::bridge {
namespace {

namespace fs = std::filesystem;

class SecretFile : public ::testing::Test {
 protected:
  // Each call replaces the same file. The old one is removed first, since an earlier mode might
  // forbid writing to it, and the mode is set last, so that a read-only file can still be filled
  // and the umask has no say.
  fs::path Write(const std::string& content, fs::perms mode) {
    const fs::path path = dir_ / "password";
    fs::create_directories(dir_);
    fs::remove(path);
    std::ofstream(path) << content;
    fs::permissions(path, mode, fs::perm_options::replace);
    return path;
  }
  relay::testing::TemporaryFolder temporary_{"bridge-secret"};
  // Must stay below temporary_, from which it is initialised.
  const fs::path dir_ = temporary_.Path();
};

constexpr auto kOwnerOnly = fs::perms::owner_read | fs::perms::owner_write;

// The line ending goes, with or without a carriage return, but a blank before it is part of the
// password.
TEST_F(SecretFile, TheFirstLineOfAFileOnlyItsOwnerMayRead) {
  for (const auto& [content, password] : std::vector<std::pair<std::string, std::string>>{
           {"s3cret", "s3cret"},
           {"s3cret\n", "s3cret"},
           {"s3cret\r\n", "s3cret"},
           {"with blanks inside \nsecond line\n", "with blanks inside "},
       }) {
    const auto read = ReadPasswordFile(Write(content, kOwnerOnly));
    // The refusal is fetched only when the assertion fails; on success std::get would throw.
    ASSERT_TRUE(std::holds_alternative<std::string>(read)) << std::get<FileRefusal>(read).why;
    EXPECT_EQ(std::get<std::string>(read), password);
  }
  EXPECT_TRUE(std::holds_alternative<std::string>(
      ReadPasswordFile(Write("s3cret", fs::perms::owner_read))));
}

TEST_F(SecretFile, RefusedWhenGroupOrOthersMayReadItOrItSaysNothing) {
  const std::pair<fs::perms, std::string> open_ones[] = {
      {kOwnerOnly | fs::perms::group_read, "0640"},
      {kOwnerOnly | fs::perms::others_read, "0604"},
      {kOwnerOnly | fs::perms::group_read | fs::perms::others_read, "0644"},
  };
  // One bit for group or for others is enough to be refused, and the message shows the mode in
  // four octal digits.
  for (const auto& [mode, shown] : open_ones) {
    const auto read = ReadPasswordFile(Write("s3cret", mode));
    ASSERT_TRUE(std::holds_alternative<FileRefusal>(read)) << shown;
    const std::string& why = std::get<FileRefusal>(read).why;
    EXPECT_NE(why.find("group or others may read it (mode " + shown + ")"), std::string::npos)
        << why;
    EXPECT_EQ(why.find("s3cret"), std::string::npos);  // never the secret itself
  }
  // A later line does not make up for an empty first one.
  for (const std::string empty : {"", "\n", "\nsecond line"}) {
    const auto read = ReadPasswordFile(Write(empty, kOwnerOnly));
    ASSERT_TRUE(std::holds_alternative<FileRefusal>(read));
    EXPECT_NE(std::get<FileRefusal>(read).why.find("first line is empty"), std::string::npos);
  }
  EXPECT_TRUE(std::holds_alternative<FileRefusal>(ReadPasswordFile(dir_ / "missing")));
  EXPECT_TRUE(std::holds_alternative<FileRefusal>(ReadPasswordFile(dir_)));  // a folder
}

// UnreadableFile returns nothing when the file is fine, so false means usable here.
TEST_F(SecretFile, ACaFileMustBeThereAndAFile) {
  EXPECT_FALSE(UnreadableFile(Write("-----BEGIN CERTIFICATE-----\n", kOwnerOnly)));
  EXPECT_TRUE(UnreadableFile(dir_ / "missing"));
  EXPECT_TRUE(UnreadableFile(dir_));
}

}  // namespace
}  // namespace relay::bridge
