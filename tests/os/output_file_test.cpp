// Files written at the operator's request: created and filled, or put in
// place whole. Failures a disk can have are injected through the file-call
// table; those a folder or a name can have are real.
#include "os/output_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "os/posix/file_calls.h"
#include "tests/support/temporary_folder.h"

namespace relay::os {
namespace {

namespace fs = std::filesystem;

// A file that is missing or cannot be opened reads as an empty string, just as an empty file does.
std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

// The stream is a temporary, so it is flushed and closed by the end of the statement and the next
// line sees the whole file. Older contents are dropped.
void Put(const fs::path& path, const std::string& contents) {
  std::ofstream(path, std::ios::binary) << contents;
}

// Sorted because a directory iterator promises no order. Hidden names are listed too, so a
// leftover temporary file cannot go unnoticed.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class FilesTest : public ::testing::Test {
 protected:
  relay::testing::TemporaryFolder temporary_{"relay-panel-files"};
  // Must stay below temporary_: members are initialised in the order of declaration, and this one
  // reads the other.
  const fs::path folder_ = temporary_.Path();
};

TEST_F(FilesTest, AnOutputFileIsCreatedOrEmptied) {
  const fs::path path = folder_ / "traffic.txt";
  // 27 bytes against the 13 written below: if the file were not emptied, the tail of the old
  // record would still follow the new text.
  Put(path, "an older and longer record\n");
  std::error_code why;
  auto file = CreateOutputFile(path, why);
  ASSERT_TRUE(file) << why.message();
  // The calls return an error code, which is false when there is no error, so EXPECT_FALSE means
  // success throughout.
  EXPECT_FALSE(file->Write("first "));
  EXPECT_FALSE(file->Write("second\n"));
  EXPECT_FALSE(file->Sync());
  EXPECT_FALSE(file->Close());
  EXPECT_FALSE(file->Close()) << "a second close does nothing";
  EXPECT_EQ(Contents(path), "first second\n");
}

// The parent folder is not made on the way: the caller gets a null pointer, and the cause is in
// why.
TEST_F(FilesTest, AnOutputFileThatCannotBeMadeSaysWhy) {
  std::error_code why;
  EXPECT_EQ(CreateOutputFile(folder_ / "missing" / "traffic.txt", why), nullptr);
  EXPECT_EQ(why, std::errc::no_such_file_or_directory);
}

TEST(OutputFileOnDevices, AFullDeviceFailsTheWriteAndADeviceNeedsNoSync) {
  for (const char* device : {"/dev/full", "/dev/null"})
    if (!fs::is_character_file(device)) GTEST_SKIP() << "this system has no " << device;
  std::error_code why;
  auto full = CreateOutputFile("/dev/full", why);
  ASSERT_TRUE(full) << why.message();
  // The error has to come from Write itself; a write that was only buffered would succeed here and
  // fail later.
  EXPECT_EQ(full->Write("bytes"), std::errc::no_space_on_device);
  auto null = CreateOutputFile("/dev/null", why);
  ASSERT_TRUE(null) << why.message();
  EXPECT_FALSE(null->Write("bytes"));
  EXPECT_FALSE(null->Sync()) << "nothing waits in the system for a device that cannot sync";
  EXPECT_FALSE(null->Close());
}

TEST_F(FilesTest, ReplacingPutsTheNewContentsInPlaceAndKeepsThePermissions) {
  const fs::path path = folder_ / "log.txt";
  // With no file there yet, ReplaceFile simply creates it; the second call below has an old file
  // whose permissions it must carry over.
  EXPECT_FALSE(ReplaceFile(path, "first"));
  EXPECT_EQ(Contents(path), "first");
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  EXPECT_FALSE(ReplaceFile(path, "second, é \xE2\x90\x81"));
  EXPECT_EQ(Contents(path), "second, é \xE2\x90\x81");
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(Names(folder_), std::vector<std::string>{"log.txt"}) << "no temporary file is left";
}

// The disk's part fails: the old file stays as it was, and the new one is gone.
struct Fault {
  const char* name;
  // A plain function pointer, so the lambdas below cannot capture anything; what they count has to
  // live in g_writes.
  void (*inject)(FileCalls& calls);
  std::errc expected;
};

std::atomic<int> g_writes{0};

// Each fault starts from the same old file and a fresh copy of the real calls, with one call
// swapped. Three things must hold afterwards: the cause is reported, the old contents are intact,
// and the folder holds no other name.
TEST_F(FilesTest, AFailedReplaceLeavesTheOldFileAsItWas) {
  const std::vector<Fault> faults = {
      {"the new file cannot be made",
       [](FileCalls& c) {
         c.open = [](const char*, int, mode_t) {
           errno = EACCES;
           return -1;
         };
       },
       std::errc::permission_denied},
      {"the disk fills up after the first piece",
       [](FileCalls& c) {
         c.write = [](int fd, const void* from, size_t count) -> ssize_t {
           // The first call really writes three bytes, "the", and every later one fails, so a
           // partly filled new file exists when the error comes.
           if (g_writes++ == 0) return RealFileCalls().write(fd, from, count < 3 ? count : 3);
           errno = ENOSPC;
           return -1;
         };
       },
       std::errc::no_space_on_device},
      {"the disk goes away before the sync",
       [](FileCalls& c) {
         c.fsync = [](int) {
           errno = EIO;
           return -1;
         };
       },
       std::errc::io_error},
      {"a delayed write-back fails at close",
       [](FileCalls& c) {
         c.close = [](int fd) {
           // The descriptor is really closed first, so the test leaks none; errno is set
           // afterwards because the real call may change it.
           RealFileCalls().close(fd);
           errno = EIO;
           return -1;
         };
       },
       std::errc::io_error},
      {"the permissions cannot be carried over",
       [](FileCalls& c) {
         c.fchmod = [](int, mode_t) {
           errno = EPERM;
           return -1;
         };
       },
       std::errc::operation_not_permitted},
      {"the rename is refused",
       [](FileCalls& c) {
         // By now the new file is complete, so this case shows that it is removed even when only
         // the last step fails.
         c.rename = [](const char*, const char*) {
           errno = EXDEV;
           return -1;
         };
       },
       std::errc::cross_device_link},
  };
  const fs::path path = folder_ / "log.txt";
  for (const Fault& fault : faults) {
    Put(path, "the old log");
    // The counter is global and the disk-full fault needs its first write to succeed, so it starts
    // from zero for each fault.
    g_writes = 0;
    FileCalls calls = RealFileCalls();
    fault.inject(calls);
    std::error_code failure;
    {
      // Only ReplaceFile runs with the changed table; the scope ends before the results are
      // checked.
      ScopedFileCalls scoped(calls);
      failure = ReplaceFile(path, "the new log, longer than the old");
    }
    EXPECT_EQ(failure, fault.expected) << fault.name;
    EXPECT_EQ(Contents(path), "the old log") << fault.name;
    EXPECT_EQ(Names(folder_), std::vector<std::string>{"log.txt"}) << fault.name;
  }
}

// What a disk does that is no failure: a write cut short, a signal.
TEST_F(FilesTest, ShortAndInterruptedWritesAreCarriedOn) {
  FileCalls calls = RealFileCalls();
  calls.write = [](int fd, const void* from, size_t count) -> ssize_t {
    // Even calls are interrupted and odd ones write at most two bytes. The eleven bytes thus need
    // six real writes, five of two bytes and one of a single byte, each after an interruption.
    if (g_writes++ % 2 == 0) {
      errno = EINTR;
      return -1;
    }
    return RealFileCalls().write(fd, from, count < 2 ? count : 2);
  };
  // An earlier test may have left a count behind; from zero, the very first write is the
  // interrupted one.
  g_writes = 0;
  {
    ScopedFileCalls scoped(calls);
    EXPECT_FALSE(ReplaceFile(folder_ / "log.txt", "eleven byte"));
  }
  EXPECT_EQ(Contents(folder_ / "log.txt"), "eleven byte");
}

// Three wrong places, each with its own cause: a file where a folder should be, a folder where the
// file should be, and a parent that does not exist. The folder in the way must survive the
// attempt.
TEST_F(FilesTest, ANameThatIsNoFileInAFolderFails) {
  Put(folder_ / "not-a-folder", "a file");
  EXPECT_EQ(ReplaceFile(folder_ / "not-a-folder" / "log.txt", "text"), std::errc::not_a_directory);
  fs::create_directory(folder_ / "a-folder");
  EXPECT_EQ(ReplaceFile(folder_ / "a-folder", "text"), std::errc::is_a_directory);
  EXPECT_TRUE(fs::is_directory(folder_ / "a-folder"));
  EXPECT_EQ(ReplaceFile(folder_ / "missing" / "log.txt", "text"),
            std::errc::no_such_file_or_directory);
}

TEST_F(FilesTest, AFolderWithoutWritePermissionKeepsTheOldFile) {
  if (geteuid() == 0)
    GTEST_SKIP() << "running as root, whom folder permissions do not stop; "
                    "AFailedReplaceLeavesTheOldFileAsItWas injects the same failure";
  Put(folder_ / "log.txt", "the old log");
  // Without write permission no name can be added to the folder, though the old file itself could
  // still be written. The expected failure therefore also shows that ReplaceFile does not fall
  // back to overwriting in place.
  fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec,
                  fs::perm_options::replace);
  const std::error_code failure = ReplaceFile(folder_ / "log.txt", "the new log");
  // Given back before the checks, so that the folder's contents can be removed again whatever they
  // find.
  fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::replace);
  EXPECT_EQ(failure, std::errc::permission_denied);
  EXPECT_EQ(Contents(folder_ / "log.txt"), "the old log");
}

}  // namespace
}  // namespace relay::os
