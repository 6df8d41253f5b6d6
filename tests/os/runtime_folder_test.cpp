// Where the panel, relayctl and the simulator meet, with the system's
// folders replaced by a test root: the session's runtime folder when the
// environment names one, the login manager's folder of the user's when it
// is truly the user's, else the temporary folder.
#include "os/runtime_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/temporary_folder.h"

namespace relay::os {
namespace {

namespace fs = std::filesystem;

// What lies where the login manager keeps the folder of the looked-up user.
enum class AtUsersOwn { kNothing, kFolder, kLinkToFolder, kFile };

// Which of the three the lookup should choose.
enum class Chosen { kSessions, kUsersOwn, kTemporary };

struct LookupCase {
  const char* name;
  bool session_named;
  uid_t user;
  AtUsersOwn at_users_own;
  std::filesystem::perms mode;  // of the folder, or of the link's target
  Chosen chosen;
};

class RuntimeFolderTest : public ::testing::Test {
 protected:
  // A fresh test root laid out as the case says; what the test makes is
  // owned by the test's user, whatever id names it.
  RuntimeBases Prepare(const LookupCase& c) {
    fs::remove_all(root_ / "run");
    fs::create_directories(root_ / "run/user");
    const fs::path users_own = UsersOwn(c.user);
    if (c.at_users_own == AtUsersOwn::kFolder) MakeFolder(users_own, c.mode);
    if (c.at_users_own == AtUsersOwn::kLinkToFolder) {
      MakeFolder(root_ / "run/real", c.mode);
      fs::create_directory_symlink(root_ / "run/real", users_own);
    }
    if (c.at_users_own == AtUsersOwn::kFile) std::ofstream(users_own) << "not a folder\n";
    return {.user = c.user,
            .session_runtime = c.session_named ? root_ / "session" : fs::path(),
            .user_runtime_root = root_ / "run/user",
            .temporary = root_ / "tmp"};
  }

  fs::path Expected(const LookupCase& c) const {
    switch (c.chosen) {
      case Chosen::kSessions:
        return root_ / "session/relay-panel";
      case Chosen::kUsersOwn:
        return UsersOwn(c.user) / "relay-panel";
      case Chosen::kTemporary:
        break;
    }
    return root_ / "tmp" / ("relay-panel-" + std::to_string(c.user));
  }

 private:
  fs::path UsersOwn(uid_t user) const { return root_ / "run/user" / std::to_string(user); }

  static void MakeFolder(const fs::path& dir, fs::perms mode) {
    fs::create_directory(dir);
    fs::permissions(dir, mode);
  }

  relay::testing::TemporaryFolder temporary_{"relay-panel-runtime"};
  const fs::path root_ = temporary_.Path();
};

TEST_F(RuntimeFolderTest, SessionsFolderFirstThenTheUsersOwnThenTheTemporaryFolder) {
  using enum fs::perms;
  using enum AtUsersOwn;
  using enum Chosen;
  const uid_t me = getuid();
  const uid_t other = me + 1;
  const LookupCase kCases[] = {
      {"the session names its folder", true, me, kFolder, owner_all, kSessions},
      {"the session names its folder, the user has none", true, me, kNothing, none, kSessions},
      {"no session: the user's own folder", false, me, kFolder, owner_all, kUsersOwn},
      {"no session and no folder of the user's", false, me, kNothing, none, kTemporary},
      {"the folder named after the user is another's", false, other, kFolder, owner_all,
       kTemporary},
      {"others may enter it", false, me, kFolder, owner_all | others_exec, kTemporary},
      {"its group may enter it", false, me, kFolder, owner_all | group_exec, kTemporary},
      {"anyone may list it", false, me, kFolder, owner_all | group_read | others_read, kTemporary},
      {"a link to a closed folder of the user's", false, me, kLinkToFolder, owner_all, kTemporary},
      {"a file in its place", false, me, kFile, none, kTemporary},
  };
  for (const LookupCase& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RuntimeFolder(Prepare(c)), Expected(c));
  }
}

// The variable unset or empty alike leaves the session's folder unnamed.
TEST(RuntimeBases, TakeTheSessionsFolderFromTheEnvironment) {
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  const std::string saved_value = saved != nullptr ? saved : "";
  ::setenv("XDG_RUNTIME_DIR", "/tmp/some-session", 1);
  EXPECT_EQ(RuntimeBasesOfThisProcess().session_runtime, fs::path("/tmp/some-session"));
  EXPECT_EQ(RuntimeBasesOfThisProcess().user, getuid());
  ::setenv("XDG_RUNTIME_DIR", "", 1);
  EXPECT_TRUE(RuntimeBasesOfThisProcess().session_runtime.empty());
  ::unsetenv("XDG_RUNTIME_DIR");
  EXPECT_TRUE(RuntimeBasesOfThisProcess().session_runtime.empty());
  EXPECT_EQ(RuntimeBasesOfThisProcess().user_runtime_root, fs::path("/run/user"));
  if (saved != nullptr) ::setenv("XDG_RUNTIME_DIR", saved_value.c_str(), 1);
}

}  // namespace
}  // namespace relay::os
