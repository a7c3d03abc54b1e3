// The running-Wine check: the server's lock in its folder under /tmp, and a
// process holding the prefix folder open. Both are made here in a temporary
// folder; no real wineserver is involved.
#include "platform/wine_server.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/folder_held_open.h"
#include "support/temp_prefix.h"

namespace qm::testing {
namespace {

namespace fs = std::filesystem;

class WineServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = MakeTempFolder();
    prefix_ = root_ + "/prefix";
    tmp_ = root_ + "/tmp";
    fs::create_directories(prefix_);
    fs::create_directories(tmp_);
  }

  // The lock file wineserver would make for the prefix under tmp_, in
  // `serverFolder` (".wine-<uid>" upstream, a random name on Debian).
  std::string LockPath(std::string serverFolder = "") {
    struct stat folder {};
    EXPECT_EQ(::stat(prefix_.c_str(), &folder), 0);
    char name[80];
    std::snprintf(name, sizeof name, "server-%llx-%llx",
                  static_cast<unsigned long long>(folder.st_dev),
                  static_cast<unsigned long long>(folder.st_ino));
    if (serverFolder.empty()) serverFolder = ".wine-" + std::to_string(folder.st_uid);
    const std::string server = tmp_ + "/" + serverFolder + "/" + name;
    fs::create_directories(server);
    return server + "/lock";
  }

  void TearDown() override { RemoveHostTree(root_); }

  static int OpenLock(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0600);
    EXPECT_GE(fd, 0) << path;
    return fd;
  }
  // Takes (F_WRLCK) or releases (F_UNLCK) byte 0, as the server holds it.
  static void SetLock(int fd, short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_len = 1;
    EXPECT_EQ(::fcntl(fd, F_SETLK, &lock), 0);
  }

  std::string root_;
  std::string prefix_;
  std::string tmp_;
};

TEST_F(WineServerTest, HeldLockMeansRunningAndAReleasedOrMissingOneDoesNot) {
  EXPECT_FALSE(WineServerRunning(prefix_, tmp_)) << "no server folder at all";

  const int fd = OpenLock(LockPath());
  EXPECT_FALSE(WineServerRunning(prefix_, tmp_)) << "a lock file nobody holds: the server is gone";
  SetLock(fd, F_WRLCK);
  EXPECT_TRUE(WineServerRunning(prefix_, tmp_));
  EXPECT_FALSE(WineServerRunning(root_, tmp_)) << "another folder's server";
  SetLock(fd, F_UNLCK);
  EXPECT_FALSE(WineServerRunning(prefix_, tmp_));
  ::close(fd);
}

TEST_F(WineServerTest, DebianWineFindsItsServerFolderThroughThePrefix) {
  const int fd = OpenLock(LockPath("wine-Ab12Cd"));
  SetLock(fd, F_WRLCK);
  EXPECT_FALSE(WineServerRunning(prefix_, tmp_)) << "the prefix does not name the folder yet";
  WriteHostFile(prefix_ + "/wineserver", "wine-Ab12Cd");
  EXPECT_TRUE(WineServerRunning(prefix_, tmp_));

  for (const char* name : {"../tmp/wine-Ab12Cd", "./wine-Ab12Cd", ".."}) {
    WriteHostFile(prefix_ + "/wineserver", name);
    EXPECT_FALSE(WineServerRunning(prefix_, tmp_)) << "a name that is no plain folder: " << name;
  }
  ::close(fd);
}

TEST_F(WineServerTest, AnotherProcessHoldingThePrefixFolderOpenMeansRunning) {
  // As wineserver does: the prefix folder stays open for the server's life.
  testing::FolderHeldOpen server(prefix_);
  ASSERT_TRUE(server.Held());

  EXPECT_TRUE(WineServerRunning(prefix_, tmp_));
  EXPECT_FALSE(WineServerRunning(root_, tmp_)) << "the parent folder is not held";

  server.Release();
  EXPECT_FALSE(WineServerRunning(prefix_, tmp_));
}

TEST_F(WineServerTest, ThisProcessesOwnDescriptorsAndMissingFoldersDoNotCount) {
  const int mine = ::open(prefix_.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(mine, 0);
  EXPECT_FALSE(WineServerRunning(prefix_, tmp_));
  ::close(mine);
  EXPECT_FALSE(WineServerRunning(prefix_ + "/missing", tmp_));
  EXPECT_FALSE(WineServerRunning("", tmp_));
}

}  // namespace
}  // namespace qm::testing
