#ifndef _WIN32
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>
#include <utility>

#include "platform/platform.h"
#include "prefix_fixture.h"
#include "support/found_items.h"

namespace qm::testing {
namespace {

using RemovalTest = PrefixTest;

TEST_F(RemovalTest, EmptiesTheTreeButNeverFollowsALink) {
  QM_SKIP_WITHOUT_LINKS();
  const std::string outsideBefore = Snapshot(Outside());
  prefix.File("C:\\Temp\\a.tmp", "aaaa");
  prefix.File("C:\\Temp\\sub\\deeper\\b.tmp", "bb");
  prefix.Folder("C:\\Temp\\empty");
  prefix.Link("C:\\Temp\\sub\\escape", Outside());
  prefix.Link("C:\\Temp\\file-link", Outside() + "/canary.txt");

  EXPECT_TRUE(platform->EmptyFolder("c:\\temp\\", {}).AllGone());
  EXPECT_TRUE(prefix.IsEmptyFolder("C:\\Temp"));
  EXPECT_EQ(Snapshot(Outside()), outsideBefore);
}

// A folder swapped for a link while the walk runs (here from the stop check,
// after the folder was listed) is not followed; the link is left in place.
TEST_F(RemovalTest, FolderSwappedForALinkDuringTheWalkIsNotFollowed) {
  QM_SKIP_WITHOUT_LINKS();
  prefix.File("C:\\Temp\\sub\\a.tmp", "a");
  prefix.File("C:\\Temp\\b.tmp", "b");
  const std::string outsideBefore = Snapshot(Outside());
  EXPECT_NE(platform->EmptyFolder("C:\\Temp", {}, {}, SwapForLinkOnFirstCheck("C:\\Temp\\sub")).reason,
            StayReason::kNone);
  EXPECT_TRUE(HostExists(prefix.Root() + "/moved"));  // the swap happened
  EXPECT_EQ(Snapshot(Outside()), outsideBefore);
  EXPECT_FALSE(HostExists(prefix.Host("C:\\Temp\\b.tmp")));
}

TEST_F(RemovalTest, KeepsDotNamesAndReadOnlyFilesAndReportsFailure) {
  prefix.File("C:\\Cache\\.keep", "k");
  prefix.File("C:\\Cache\\locked.dat", "r");
  prefix.Chmod("C:\\Cache\\locked.dat", 0444);
  prefix.File("C:\\Cache\\repo\\.git\\HEAD", "h");
  prefix.File("C:\\Cache\\repo\\code.c", "c");
  prefix.File("C:\\Cache\\plain\\x.tmp", "x");
  prefix.File("C:\\Cache\\y.tmp", "y");

  EXPECT_NE(platform->EmptyFolder("C:\\Cache", {}).reason, StayReason::kNone);
  for (const char* kept : {"C:\\Cache\\.keep", "C:\\Cache\\locked.dat", "C:\\Cache\\repo\\.git\\HEAD"}) {
    EXPECT_TRUE(HostExists(prefix.Host(kept))) << kept;
  }
  for (const char* gone : {"C:\\Cache\\repo\\code.c", "C:\\Cache\\plain", "C:\\Cache\\y.tmp"}) {
    EXPECT_FALSE(HostExists(prefix.Host(gone))) << gone;
  }
}

TEST_F(RemovalTest, RefusesDriveRootsInEverySpelling) {
  prefix.File("C:\\Windows\\system.ini", "s");
  prefix.Folder("C:\\mnt\\d");
  prefix.File("C:\\mnt\\d\\data.txt", "d");
  DriveMap drives = prefix.Drives();
  drives['D'] = prefix.Host("C:\\mnt\\d");
  auto twoDrives = Platform::FromDriveMap(drives);
  const std::string before = Snapshot(prefix.Root());

  for (const char* root : {"", "C:", "C:\\", "c:/", "C:\\\\", "C:\\.", "C:\\Windows\\..", "C:\\..\\..",
                           "D:\\", "C:\\mnt\\d", "C:\\mnt\\D\\"}) {
    EXPECT_EQ(twoDrives->EmptyFolder(root, {}).reason, StayReason::kOther) << root;
  }
  // A file is no folder.
  EXPECT_EQ(twoDrives->EmptyFolder("C:\\Windows\\system.ini", {}).reason, StayReason::kOther);
  EXPECT_EQ(Snapshot(prefix.Root()), before);
}

// Drive D's folder lies deep inside a junk folder of drive C. Like a volume
// mounted in a folder on Windows, D is reached only through its own letter:
// removing or measuring C's folder passes over D's root and all it holds.
TEST_F(RemovalTest, AnotherDrivesRootDeepInsideIsNeitherEnteredNorCounted) {
  prefix.FileOfSize("C:\\Temp\\junk.tmp", 10);
  prefix.FileOfSize("C:\\Temp\\x\\more.tmp", 5);
  prefix.FileOfSize("C:\\Temp\\x\\d\\data.txt", 1000);
  prefix.FileOfSize("C:\\Temp\\x\\d\\docs\\letter.doc", 200);
  DriveMap drives = prefix.Drives();
  drives['D'] = prefix.Host("C:\\Temp\\x\\d");
  auto twoDrives = Platform::FromDriveMap(drives);
  const std::string driveD = Snapshot(prefix.Host("C:\\Temp\\x\\d"));

  EXPECT_EQ(twoDrives->FolderSize("C:\\Temp"), 15);
  EXPECT_EQ(twoDrives->FolderSize("C:\\Temp\\x\\d"), 0);
  EXPECT_EQ(twoDrives->FolderSize("D:\\"), 1200);
  EXPECT_EQ(twoDrives->EmptyFolder("C:\\Temp\\x", {}).reason, StayReason::kOther);  // D's root stays
  EXPECT_FALSE(HostExists(prefix.Host("C:\\Temp\\x\\more.tmp")));
  EXPECT_EQ(Snapshot(prefix.Host("C:\\Temp\\x\\d")), driveD);
}

// The bins of every drive, in any letter case, one path per per-user folder;
// what is no per-user folder, and another drive's root, is not listed.
TEST_F(RemovalTest, RecycleBinFoldersListsEveryDrivesBinIgnoringCase) {
  QM_SKIP_WITHOUT_LINKS();
  prefix.File("C:\\$Recycle.Bin\\S-1-5-21-1001\\$R1", "a");
  prefix.Folder("C:\\$RECYCLE.BIN\\S-1-5-21-1000");
  prefix.Folder("C:\\$Recycle.Bin\\.trash");
  prefix.File("C:\\$Recycle.Bin\\desktop.ini", "ini");
  prefix.Link("C:\\$Recycle.Bin\\S-1-5-21-9999", Outside());
  prefix.Folder("C:\\recycle.bin\\S-1-5-21-1002");  // not the bin
  prefix.File("C:\\mnt\\d\\$recycle.bin\\S-1-5-18\\$R1", "d");
  prefix.Folder("C:\\mnt\\e");
  DriveMap drives = prefix.Drives();
  drives['D'] = prefix.Host("C:\\mnt\\d");
  drives['E'] = prefix.Host("C:\\$Recycle.Bin\\S-1-5-21-1001");  // another drive's root
  drives['F'] = prefix.Host("C:\\mnt\\e");

  const std::vector<std::string> expected = {
      "C:\\$RECYCLE.BIN\\S-1-5-21-1000",
      "D:\\$recycle.bin\\S-1-5-18",
  };
  EXPECT_EQ(Platform::FromDriveMap(drives)->RecycleBinFolders(), expected);
  EXPECT_EQ(platform->RecycleBinFolders(),
            (std::vector<std::string>{"C:\\$RECYCLE.BIN\\S-1-5-21-1000", "C:\\$Recycle.Bin\\S-1-5-21-1001"}));
}

#ifndef _WIN32  // inodes, modes, extended attributes and descriptors are POSIX's
// A found folder is emptied in place: the folder keeps its inode, mode, owner
// and extended attributes; only what lies below it goes, and its bytes count.
TEST_F(RemovalTest, EmptyFolderEmptiesInPlaceAndCountsWhatWent) {
  const std::string outsideBefore = Snapshot(Outside());
  const std::string user = "C:\\$Recycle.Bin\\S-1-5-21-1000";
  prefix.File(user + "\\$RABC123.txt", "deleted");       // 7 bytes
  prefix.File(user + "\\$RDEF456\\inner\\x.doc", "doc");  // 3
  prefix.File(user + "\\.hidden", "h");                   // 1
  prefix.File(user + "\\locked", "l");                    // 1
  prefix.Chmod(user + "\\locked", 0444);
  prefix.Link(user + "\\$RLINK", Outside());
  prefix.File("C:\\$Recycle.Bin\\S-1-5-21-1001\\$Rother", "o");
  prefix.Chmod(user, 0700);
  const std::string host = prefix.Host(user);
  const bool xattrs = setxattr(host.c_str(), "user.kept", "yes", 3, 0) == 0;
  struct stat before;
  ASSERT_EQ(stat(host.c_str(), &before), 0);

  Removal removal = platform->EmptyFolder(user, {.keepDotNames = false, .keepReadOnly = false});
  EXPECT_TRUE(removal.AllGone());
  EXPECT_EQ(removal.bytesRemoved, 12);
  EXPECT_EQ(Snapshot(host), "");
  struct stat after;
  ASSERT_EQ(stat(host.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_uid, before.st_uid);
  char value[8] = {};
  if (xattrs) {
    EXPECT_EQ(getxattr(host.c_str(), "user.kept", value, sizeof value), 3);
  }
  EXPECT_TRUE(HostExists(prefix.Host("C:\\$Recycle.Bin\\S-1-5-21-1001\\$Rother")));
  EXPECT_EQ(Snapshot(Outside()), outsideBefore);
}
#endif

// What stays says why; what went is counted all the same.
TEST_F(RemovalTest, EmptyFolderSaysWhyEntriesStayed) {
  QM_SKIP_WITHOUT_LINKS();
  struct Case {
    std::string entry;
    StayReason reason;
  };
  const Case cases[] = {{"sub\\locked.dat", StayReason::kReadOnly}, {".keep", StayReason::kOther}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    prefix.File("C:\\Cache\\" + c.entry, "stays");
    if (c.reason == StayReason::kReadOnly) prefix.Chmod("C:\\Cache\\" + c.entry, 0444);
    prefix.File("C:\\Cache\\a.tmp", "goes");
    Removal removal = platform->EmptyFolder("C:\\Cache", {});
    EXPECT_EQ(removal.reason, c.reason);
    EXPECT_EQ(removal.bytesRemoved, 4);
    EXPECT_TRUE(HostExists(prefix.Host("C:\\Cache\\" + c.entry)));
    RemoveHostTree(prefix.Host("C:\\Cache"));
  }
  // Refused outright, nothing touched: a drive root, a file, a link.
  prefix.File("C:\\file.txt", "f");
  prefix.Link("C:\\link", Outside());
  const std::string before = Snapshot(prefix.Root());
  for (const char* refused : {"C:\\", "C:\\file.txt", "C:\\link"}) {
    EXPECT_EQ(platform->EmptyFolder(refused, {}).reason, StayReason::kOther) << refused;
  }
  EXPECT_EQ(Snapshot(prefix.Root()), before);
  EXPECT_TRUE(platform->EmptyFolder("C:\\missing", {}).AllGone());
}

TEST_F(RemovalTest, DeleteFileSaysWhyAFileStayed) {
  prefix.File("C:\\d\\locked.tmp", "x");
  prefix.Chmod("C:\\d\\locked.tmp", 0444);
  prefix.Folder("C:\\d\\folder");
  struct Case {
    const char* path;
    StayReason reason;
  };
  for (const Case& c : {Case{"C:\\d\\locked.tmp", StayReason::kReadOnly},
                        Case{"C:\\d\\folder", StayReason::kOther},
                        Case{"C:\\d\\missing", StayReason::kNone}}) {
    StayReason reason = StayReason::kMounted;
    EXPECT_FALSE(platform->DeleteFile(c.path, &reason)) << c.path;
    EXPECT_EQ(reason, c.reason) << c.path;
  }
}

TEST_F(RemovalTest, StoppedEmptyingReportsWhatWentAndNothingAfter) {
  const std::string user = "C:\\$RECYCLE.BIN\\S-1-5-21-1000";
  for (int i = 0; i < 20; ++i) prefix.File(user + "\\$R" + std::to_string(i), "x");
  int asked = 0;
  int64_t heard = 0;
  Removal removal = platform->EmptyFolder(
      user, {}, [&](int64_t removed) { heard = removed; }, [&] { return ++asked > 5; });
  EXPECT_TRUE(removal.stopped);
  EXPECT_FALSE(removal.AllGone());
  // Five entries went before the stop was seen; nothing went after it.
  EXPECT_EQ(removal.bytesRemoved, 5);
  EXPECT_EQ(heard, 5);
  size_t left = 0;
  for (const auto& entry : std::filesystem::directory_iterator(prefix.Host(user))) {
    left += entry.is_regular_file();
  }
  EXPECT_EQ(left, 15u);
}

#ifndef _WIN32  // hard links, and links on a path, as Linux makes them
// A file with another name elsewhere frees nothing when one name goes, and a
// measurement counts a file with two names in it once.
TEST_F(RemovalTest, BytesCountAsFreedOnlyWithTheLastName) {
  prefix.FileOfSize("C:\\Temp\\shared.dat", 1000);
  std::filesystem::create_hard_link(prefix.Host("C:\\Temp\\shared.dat"), Outside() + "/shared.dat");
  prefix.FileOfSize("C:\\Cache\\twice.dat", 300);
  prefix.Folder("C:\\Cache\\sub");
  std::filesystem::create_hard_link(prefix.Host("C:\\Cache\\twice.dat"),
                                    prefix.Host("C:\\Cache\\sub\\again.dat"));
  prefix.FileOfSize("C:\\Cache\\own.dat", 20);
  prefix.FileOfSize("C:\\Temp\\solo.dat", 5);

  EXPECT_EQ(platform->FolderSize("C:\\Cache"), 320);
  int64_t bytes = -1;
  EXPECT_TRUE(platform->DeleteFile("C:\\Temp\\shared.dat", nullptr, &bytes));
  EXPECT_EQ(bytes, 0) << "its other name keeps the bytes";
  EXPECT_TRUE(platform->DeleteFile("C:\\Temp\\solo.dat", nullptr, &bytes));
  EXPECT_EQ(bytes, 5);
  // Both names go: the bytes are freed once, with the last.
  EXPECT_EQ(platform->EmptyFolder("C:\\Cache", {}).bytesRemoved, 320);
}

// Only "no such file" means an item is gone: a link now on its path keeps it,
// as changed, and nothing behind the link is touched.
TEST_F(RemovalTest, LinkNowOnAnItemsPathIsNoVanishedItem) {
  prefix.File("C:\\Temp\\sub\\a.tmp", "a");
  prefix.File("C:\\Temp\\box\\b.tmp", "b");
  const FoundItem file = SeenNow(*platform, "C:\\Temp\\sub\\a.tmp");
  const FoundItem folder = SeenNow(*platform, "C:\\Temp\\box");
  for (const char* name : {"sub", "box"}) {
    std::filesystem::rename(prefix.Host(std::string("C:\\Temp\\") + name),
                            prefix.Root() + "/moved-" + name);
  }
  WriteHostFile(Outside() + "/a.tmp", "outside");
  prefix.Link("C:\\Temp\\sub", Outside());
  prefix.Link("C:\\Temp\\box", Outside());
  const std::string outsideBefore = Snapshot(Outside());

  StayReason reason = StayReason::kNone;
  EXPECT_FALSE(platform->DeleteFile(file, &reason));
  EXPECT_EQ(reason, StayReason::kChanged);
  EXPECT_EQ(platform->EmptyFolder(folder, {}).reason, StayReason::kChanged);
  EXPECT_EQ(Snapshot(Outside()), outsideBefore);
}

// A file now where an item's folder was: the item's folder is opened without
// a look at its kind, and the look-up inside it says that it changed.
TEST_F(RemovalTest, FileNowInPlaceOfAnItemsFolderIsNoVanishedItem) {
#ifdef _WIN32
  GTEST_SKIP() << "the POSIX back end's way of opening an item's folder";
#endif
  prefix.File("C:\\Temp\\sub\\a.tmp", "a");
  prefix.File("C:\\Temp\\box\\inner\\b.tmp", "b");
  const FoundItem file = SeenNow(*platform, "C:\\Temp\\sub\\a.tmp");
  const FoundItem folder = SeenNow(*platform, "C:\\Temp\\box\\inner");
  for (const char* name : {"sub", "box"}) {
    const std::string path = std::string("C:\\Temp\\") + name;
    std::filesystem::rename(prefix.Host(path), prefix.Root() + "/moved-" + name);
    prefix.File(path, "now a file");
  }

  StayReason reason = StayReason::kNone;
  EXPECT_FALSE(platform->DeleteFile(file, &reason));
  EXPECT_EQ(reason, StayReason::kChanged);
  EXPECT_EQ(platform->EmptyFolder(folder, {}).reason, StayReason::kChanged);
  EXPECT_TRUE(HostExists(prefix.Root() + "/moved-sub/a.tmp"));
  EXPECT_TRUE(HostExists(prefix.Root() + "/moved-box/inner/b.tmp"));
}

// Runs `body` on a thread without the capabilities that let root pass over
// permission bits (capabilities are per thread), so that the bits hold as for
// an ordinary user whoever runs the tests.
void AsOrdinaryUser(const std::function<void()>& body) {
  std::thread([&body] {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    syscall(SYS_capget, &header, data);
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
      data[cap / 32].effective &= ~(1u << (cap % 32));
    }
    syscall(SYS_capset, &header, data);
    body();
  }).join();
}

// A junk folder that can be listed but not searched: nothing in it can be
// looked at or deleted, so it stays, for want of permission.
TEST_F(RemovalTest, FolderListedButNotSearchableStaysWithNoPermission) {
  prefix.File("C:\\Temp\\junk\\a.tmp", "a");
  const FoundItem item = SeenNow(*platform, "C:\\Temp\\junk");
  prefix.Chmod("C:\\Temp\\junk", 0644);
  Removal removal;
  AsOrdinaryUser([&] { removal = platform->EmptyFolder(item, {}); });
  prefix.Chmod("C:\\Temp\\junk", 0755);
  EXPECT_EQ(removal.reason, StayReason::kNoPermission);
  EXPECT_TRUE(prefix.Exists("C:\\Temp\\junk\\a.tmp"));
}

// An emptied folder must list as empty afterwards: what another program
// writes into it meanwhile keeps it.
TEST_F(RemovalTest, FolderThatIsNotEmptyAfterEmptyingStays) {
  for (int i = 0; i < 5; ++i) prefix.File("C:\\Temp\\f" + std::to_string(i), "x");
  bool written = false;
  const Removal removal = platform->EmptyFolder("C:\\Temp", {}, [&](int64_t) {
    if (!std::exchange(written, true)) prefix.File("C:\\Temp\\new.log", "written meanwhile");
  });
  EXPECT_EQ(removal.reason, StayReason::kOther);
  EXPECT_TRUE(prefix.Exists("C:\\Temp\\new.log"));
}
#endif

#ifndef _WIN32  // inodes, modes, extended attributes and descriptors are POSIX's
// A chain of `levels` folders named "d" below the host folder, with a 1-byte
// file every 1000 levels; made through descriptors, as no path can name it.
void MakeDeepTree(const std::string& hostFolder, int levels) {
  std::filesystem::create_directories(hostFolder);
  int fd = open(hostFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int level = 0; level < levels && fd >= 0; ++level) {
    if (level % 1000 == 0) {
      int file = openat(fd, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      EXPECT_EQ(write(file, "x", 1), 1);
      close(file);
    }
    mkdirat(fd, "d", 0755);
    int next = openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(fd);
    fd = next;
  }
  ASSERT_GE(fd, 0);
  close(fd);
}

// Neither the stack nor the open-file limit bounds the depth of a tree that is
// measured or emptied: 100,000 levels with room for 64 open files. The tree
// lies on drive D, in memory (/dev/shm) where there is such a folder, since a
// disk's journal makes 100,000 folders slow.
TEST_F(RemovalTest, HundredThousandLevelsAreMeasuredAndRemovedCompletely) {
  char shm[] = "/dev/shm/quillmoder-deep-XXXXXX";
  const bool inMemory = mkdtemp(shm) != nullptr;
  const std::string driveD = inMemory ? std::string(shm) : prefix.Host("C:\\d");
  const std::string host = driveD + "/Deep";
  MakeDeepTree(host, 100000);
  DriveMap drives = prefix.Drives();
  drives['D'] = driveD;
  auto withD = Platform::FromDriveMap(drives);
  rlimit original{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &original), 0);
  rlimit tight = original;
  tight.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  const int64_t size = withD->FolderSize("D:\\Deep");
  const Removal removal = withD->EmptyFolder("D:\\Deep", {});
  setrlimit(RLIMIT_NOFILE, &original);

  EXPECT_EQ(size, 100);
  EXPECT_TRUE(removal.AllGone());
  EXPECT_EQ(removal.bytesRemoved, 100);
  EXPECT_TRUE(std::filesystem::is_empty(host));
  if (!std::filesystem::is_empty(host)) std::system(("rm -rf '" + host + "'").c_str());
  if (inMemory) RemoveHostTree(driveD);
}
#endif

}  // namespace
}  // namespace qm::testing
