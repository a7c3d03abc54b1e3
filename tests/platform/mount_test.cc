// Mounted folders below a drive root (bind mounts of the same file system
// included) are never entered, listed, measured or emptied, nor even opened
// for reading, wherever the mount IDs come from; a bind mount of a folder
// inside itself never makes a walk loop; a drive root that is a mount stays
// usable.
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <memory>

#include "platform/platform.h"
#include "platform/posix/kernel_seam.h"
#include "platform/posix/path_resolver.h"
#include "platform/posix/unique_fd.h"
#include "prefix_fixture.h"
#include "support/private_mounts.h"

namespace qm::testing {
namespace {

class MountTest : public PrefixTest {
 protected:
  void SetUp() override {
    std::string why;
    if (!EnterPrivateMounts(&why)) {
      GTEST_SKIP() << "bind mounts are impossible here (" << why
                   << "): run as root or allow unprivileged user namespaces";
    }
    // Descriptors opened before entering the namespace see the old mounts.
    platform = prefix.MakePlatform();
    prefix.FileOfSize(kDocuments + "\\report.docx", 1000);
    prefix.FileOfSize(kDocuments + "\\old\\draft.tmp", 500);
    documents_ = Snapshot(prefix.Host(kDocuments));
  }
  void TearDown() override {
    if (!IsSkipped()) {
      EXPECT_EQ(Snapshot(prefix.Host(kDocuments)), documents_);
    }
  }

  // Bind-mounts the documents folder at the Windows path.
  std::unique_ptr<ScopedBindMount> MountDocumentsAt(const std::string& windowsPath) {
    prefix.Folder(windowsPath);
    auto mount = std::make_unique<ScopedBindMount>(prefix.Host(kDocuments), prefix.Host(windowsPath));
    EXPECT_TRUE(mount->mounted()) << windowsPath;
    return mount;
  }

  const std::string kDocuments = "C:\\Users\\alice\\Documents";
  std::string documents_;
};

TEST_F(MountTest, MountedFolderInsideAJunkFolderIsNeverEnteredMeasuredOrEmptied) {
  prefix.FileOfSize("C:\\Temp\\a.tmp", 10);
  auto mount = MountDocumentsAt("C:\\Temp\\mnt");

  EXPECT_EQ(platform->FolderSize("C:\\Temp"), 10);
  EXPECT_EQ(platform->FolderSize("C:\\Temp\\mnt"), 0);
  EXPECT_EQ(platform->FolderSize("C:\\Temp\\mnt\\old"), 0);
  for (const char* pattern : {"C:\\Temp\\mnt\\*", "c:\\temp\\MNT\\*.*", "C:\\Temp\\mnt\\old\\*"}) {
    EXPECT_TRUE(Names(platform->FindFirst(pattern, FindFilter::kAny)).empty()) << pattern;
  }
  EXPECT_FALSE(platform->Exists("C:\\Temp\\mnt\\report.docx"));
  EXPECT_FALSE(platform->DeleteFile("C:\\Temp\\mnt\\report.docx"));
  EXPECT_FALSE(platform->DeleteFile("c:\\TEMP\\Mnt\\report.docx"));
  EXPECT_EQ(platform->EmptyFolder("C:\\Temp\\mnt", {}).reason, StayReason::kMounted);

  Removal removal = platform->EmptyFolder("C:\\Temp", {});
  EXPECT_EQ(removal.reason, StayReason::kMounted);
  EXPECT_EQ(removal.bytesRemoved, 10);
  EXPECT_FALSE(HostExists(prefix.Host("C:\\Temp\\a.tmp")));
}

// A file bind-mounted over a junk file is the mount's, not the junk's: never
// measured, and it stays as mounted, not as in use.
TEST_F(MountTest, FileMountedOverAJunkFileIsNeverMeasuredOrCountedAsBusy) {
  prefix.FileOfSize("C:\\Temp\\a.tmp", 10);
  prefix.FileOfSize("C:\\Temp\\over.tmp", 1);
  ScopedBindMount mount(prefix.Host(kDocuments + "\\report.docx"), prefix.Host("C:\\Temp\\over.tmp"));
  ASSERT_TRUE(mount.mounted());

  EXPECT_EQ(platform->FolderSize("C:\\Temp"), 10);
  FindEntry entry;
  FileSearch search = platform->FindFirst("C:\\Temp\\over.tmp", FindFilter::kNonFolders);
  ASSERT_TRUE(search.Next(&entry));
  EXPECT_EQ(entry.size, 0);
  StayReason reason = StayReason::kNone;
  EXPECT_FALSE(platform->DeleteFile("C:\\Temp\\over.tmp", &reason));
  EXPECT_EQ(reason, StayReason::kMounted);
  Removal removal = platform->EmptyFolder("C:\\Temp", {});
  EXPECT_EQ(removal.reason, StayReason::kMounted);
  EXPECT_EQ(removal.bytesRemoved, 10);
}

TEST_F(MountTest, MountedFolderInsideARecycleBinFolderStays) {
  const std::string user = "C:\\$RECYCLE.BIN\\S-1-5-21-1000";
  prefix.FileOfSize(user + "\\$R1.txt", 7);
  auto mount = MountDocumentsAt(user + "\\$R2");
  auto binMount = MountDocumentsAt("C:\\$RECYCLE.BIN\\S-1-5-21-1001");

  // A per-user folder that is itself a mount is no bin folder.
  EXPECT_EQ(platform->RecycleBinFolders(), std::vector<std::string>{user});
  Removal removal = platform->EmptyFolder(user, {.keepDotNames = false, .keepReadOnly = false});
  EXPECT_EQ(removal.reason, StayReason::kMounted);
  EXPECT_EQ(removal.bytesRemoved, 7);
}

TEST_F(MountTest, DriveRootThatIsAMountStaysUsable) {
  auto mount = MountDocumentsAt("C:\\mnt\\d");
  DriveMap drives = prefix.Drives();
  drives['D'] = prefix.Host("C:\\mnt\\d");
  auto twoDrives = Platform::FromDriveMap(drives);

  EXPECT_EQ(twoDrives->FolderSize("D:\\"), 1500);
  EXPECT_EQ(twoDrives->FolderSize("D:\\old"), 500);
  EXPECT_EQ(Names(twoDrives->FindFirst("D:\\old\\*", FindFilter::kNonFolders)),
            std::vector<std::string>{"draft.tmp"});
  EXPECT_EQ(twoDrives->FolderSize("C:\\mnt"), 0);
}

// Sets where folders' mount IDs come from while it lives.
class MountIdsFrom {
 public:
  explicit MountIdsFrom(MountIds source) : saved_(Kernel().mountIds) { Kernel().mountIds = source; }
  ~MountIdsFrom() { Kernel().mountIds = saved_; }

 private:
  MountIds saved_;
};

std::string SourceName(const ::testing::TestParamInfo<MountIds>& source) {
  switch (source.param) {
    case MountIds::kStatx: return "Statx";
    case MountIds::kHandle: return "Handle";
    case MountIds::kNone: break;
  }
  return "None";
}

// A stop check that asks to stop after `limit` questions, so that a walk
// that loops ends (and says it was stopped) instead of running forever.
StopCheck StopAfter(int limit) {
  return [questions = 0, limit]() mutable { return ++questions > limit; };
}

class MountSourceTest : public MountTest, public ::testing::WithParamInterface<MountIds> {
 protected:
  void SetUp() override {
    MountTest::SetUp();
    if (IsSkipped()) return;
    if (GetParam() == MountIds::kHandle) {
      UniqueFd folder(open(prefix.Root().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
      FolderId id;
      ASSERT_TRUE(IdentifyFolder(folder.get(), &id));
      const uint64_t byHandle = MountIdByHandle(folder.get());
      if (byHandle == 0) GTEST_SKIP() << "the temporary folder's file system gives no file handles";
      EXPECT_EQ(byHandle, id.mount) << "both calls number mounts alike";
    }
    source_ = std::make_unique<MountIdsFrom>(GetParam());
  }
  void TearDown() override {
    source_.reset();
    MountTest::TearDown();
  }

 private:
  std::unique_ptr<MountIdsFrom> source_;
};

// With mount IDs from statx or from name_to_handle_at, the same mounted
// folder is the boundary; and a walk checks a subfolder's mount before it
// opens it for reading: the mounted folder never sees an open (which would
// trigger an automount point or wait on a dead network mount).
using MountBoundaryTest = MountSourceTest;

TEST_P(MountBoundaryTest, AMountedFolderIsFoundBeforeItIsOpenedForReading) {
  UniqueFd watch(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  ASSERT_TRUE(watch.valid());
  ASSERT_GE(inotify_add_watch(watch.get(), prefix.Host(kDocuments).c_str(), IN_OPEN), 0);
  auto opens = [&watch] {
    alignas(inotify_event) char events[4096];
    const ssize_t got = read(watch.get(), events, sizeof events);
    return got > 0 ? got : 0;
  };
  {
    UniqueFd path(open(prefix.Host(kDocuments).c_str(), O_PATH | O_CLOEXEC));
    if (opens() != 0) GTEST_SKIP() << "this kernel reports O_PATH opens to inotify";
  }
  prefix.FileOfSize("C:\\Temp\\a.tmp", 10);
  prefix.FileOfSize("C:\\Temp\\deep\\b.tmp", 20);
  auto mount = MountDocumentsAt("C:\\Temp\\deep\\mnt");

  EXPECT_EQ(platform->FolderSize("C:\\Temp"), 30);
  EXPECT_EQ(platform->FolderSize("C:\\Temp\\deep\\mnt"), 0);
  EXPECT_TRUE(Names(platform->FindFirst("C:\\Temp\\deep\\mnt\\*", FindFilter::kAny)).empty());
  EXPECT_EQ(opens(), 0) << "a look at the mounted folder opened it";

  const Removal removal = platform->EmptyFolder("C:\\Temp", {});
  EXPECT_EQ(removal.reason, StayReason::kMounted);
  EXPECT_EQ(removal.bytesRemoved, 30);
  EXPECT_TRUE(prefix.Exists("C:\\Temp\\deep\\mnt"));
  EXPECT_FALSE(prefix.Exists("C:\\Temp\\deep\\b.tmp"));
  EXPECT_EQ(opens(), 0) << "the clean opened the mounted folder";
}

INSTANTIATE_TEST_SUITE_P(Sources, MountBoundaryTest,
                         ::testing::Values(MountIds::kStatx, MountIds::kHandle), SourceName);

// A junk folder bind-mounted inside itself: each walk goes through it once,
// never through the mount, whatever tells mounts apart; with no mount IDs at
// all, the mount is the folder the walk is already in, and is not entered.
using AncestorMountTest = MountSourceTest;

TEST_P(AncestorMountTest, AFolderMountedInsideItselfNeverMakesAWalkLoop) {
  prefix.FileOfSize("C:\\Temp\\a.tmp", 10);
  prefix.FileOfSize("C:\\Temp\\sub\\b.tmp", 20);
  prefix.Folder("C:\\Temp\\sub\\loop");
  ScopedBindMount loop(prefix.Host("C:\\Temp"), prefix.Host("C:\\Temp\\sub\\loop"));
  ASSERT_TRUE(loop.mounted());

  EXPECT_EQ(platform->FolderSize("C:\\Temp", StopAfter(1000)), 30);
  const Removal removal = platform->EmptyFolder("C:\\Temp", {}, {}, StopAfter(1000));
  EXPECT_FALSE(removal.stopped) << "the walk went round the loop";
  EXPECT_EQ(removal.reason, StayReason::kMounted);
  EXPECT_EQ(removal.bytesRemoved, 30);
  EXPECT_FALSE(prefix.Exists("C:\\Temp\\a.tmp"));
  EXPECT_FALSE(prefix.Exists("C:\\Temp\\sub\\b.tmp"));
  EXPECT_TRUE(prefix.Exists("C:\\Temp\\sub\\loop")) << "the mount point stays";
}

INSTANTIATE_TEST_SUITE_P(Sources, AncestorMountTest,
                         ::testing::Values(MountIds::kStatx, MountIds::kHandle, MountIds::kNone),
                         SourceName);

}  // namespace
}  // namespace qm::testing
