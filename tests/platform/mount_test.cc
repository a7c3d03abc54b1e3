// Mounted folders below a drive root (bind mounts of the same file system
// included) are never entered, listed, measured or emptied; a drive root that
// is a mount stays usable.
#include <memory>

#include "platform/platform.h"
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

}  // namespace
}  // namespace qm::testing
