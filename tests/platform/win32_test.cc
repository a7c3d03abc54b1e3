// The Win32 back end's own behaviour: reparse tags, deletion of files that
// other programs hold open, folders in use, deep trees, where the drives are
// found and whose recycle bin is listed.
// First: brings windows.h with the platform's DeleteFile kept apart from its macro.
#include "platform/win32/handles.h"

#include <winternl.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/folder_walk.h"
#include "platform/win32/win32_platform.h"
#include "prefix_fixture.h"
#include "support/found_items.h"

namespace qm::testing {
namespace {

using win32::UniqueHandle;
using Win32Test = PrefixTest;

std::wstring Wide(const std::string& text) { return std::filesystem::path(text).wstring(); }

// Opens a host file or folder as another program would, sharing it as given.
UniqueHandle HoldOpen(const std::string& hostPath, DWORD access, DWORD share) {
  return UniqueHandle(CreateFileW(Wide(hostPath).c_str(), access, share, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// How many handles this process holds, from the system's handle table
// (Wine's GetProcessHandleCount always says 0).
size_t OpenHandles() {
  struct Entry {
    PVOID object;
    ULONG_PTR process;
    ULONG_PTR handle;
    ULONG access;
    USHORT backTrace;
    USHORT type;
    ULONG attributes;
    ULONG reserved;
  };
  struct Table {
    ULONG_PTR count;
    ULONG_PTR reserved;
    Entry entries[1];
  };
  constexpr auto kExtendedHandleInformation = static_cast<SYSTEM_INFORMATION_CLASS>(64);
  std::vector<char> buffer(1 << 20);
  ULONG got = 0;
  NTSTATUS status;
  while ((status = NtQuerySystemInformation(kExtendedHandleInformation, buffer.data(),
                                            static_cast<ULONG>(buffer.size()), &got)) ==
         static_cast<NTSTATUS>(0xC0000004L)) {
    buffer.resize(buffer.size() * 2);
  }
  if (status < 0) return 0;
  const auto* table = reinterpret_cast<const Table*>(buffer.data());
  size_t mine = 0;
  for (ULONG_PTR i = 0; i < table->count; ++i) mine += table->entries[i].process == GetCurrentProcessId();
  return mine;
}

// Makes the entry `name` in the open folder: a folder, or a file holding
// one byte.
UniqueHandle MakeAt(HANDLE folder, const wchar_t* name, bool asFolder) {
  UNICODE_STRING unicodeName;
  unicodeName.Buffer = const_cast<PWSTR>(name);
  unicodeName.Length = unicodeName.MaximumLength = static_cast<USHORT>(wcslen(name) * sizeof(wchar_t));
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &unicodeName, 0, folder, nullptr);
  IO_STATUS_BLOCK status;
  HANDLE made = nullptr;
  const ACCESS_MASK access = asFolder ? FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES : GENERIC_WRITE;
  const ULONG options = asFolder ? FILE_DIRECTORY_FILE : FILE_NON_DIRECTORY_FILE;
  if (NtCreateFile(&made, access | SYNCHRONIZE, &attributes, &status, nullptr, FILE_ATTRIBUTE_NORMAL,
                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_CREATE,
                   options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0) < 0) {
    return {};
  }
  UniqueHandle entry(made);
  DWORD written = 0;
  if (!asFolder && !(WriteFile(made, "x", 1, &written, nullptr) && written == 1)) return {};
  return entry;
}

// A chain of `levels` folders named "d" below the host folder, with a 1-byte
// file every `fileEvery` levels, made through handles, as no path can name
// its depths.
void MakeDeepTree(const std::string& hostFolder, int levels, int fileEvery) {
  std::filesystem::create_directories(std::filesystem::path(Wide(hostFolder)));
  UniqueHandle folder = win32::OpenRootFolder(hostFolder);
  for (int level = 0; level < levels && folder.valid(); ++level) {
    if (level % fileEvery == 0) {
      ASSERT_TRUE(MakeAt(folder.get(), L"f", false).valid());
    }
    folder = MakeAt(folder.get(), L"d", true);
  }
  ASSERT_TRUE(folder.valid());
}

// Wine 8 makes no reparse points, so what each tag makes of an entry is
// checked here as a table; on Windows the walks act on exactly this.
TEST(ReparseTagTest, OnlyNameSurrogatesAreLinksAndCloudPlaceholdersAreNeverEntered) {
  constexpr DWORD kFile = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT;
  constexpr DWORD kFolder = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
  struct Case {
    const char* what;
    DWORD attributes;
    DWORD tag;
    bool link, cloud, realFolder;
    int64_t bytes;  // of an entry of 100 bytes
  };
  const Case cases[] = {
      {"plain file", FILE_ATTRIBUTE_ARCHIVE, 0, false, false, false, 100},
      {"plain folder", FILE_ATTRIBUTE_DIRECTORY, 0, false, false, true, 0},
      {"junction", kFolder, IO_REPARSE_TAG_MOUNT_POINT, true, false, false, 0},
      {"symbolic link to a folder", kFolder, IO_REPARSE_TAG_SYMLINK, true, false, false, 0},
      {"symbolic link to a file", kFile, IO_REPARSE_TAG_SYMLINK, true, false, false, 0},
      {"compressed (WOF)", kFile, IO_REPARSE_TAG_WOF, false, false, false, 100},
      {"deduplicated", kFile, IO_REPARSE_TAG_DEDUP, false, false, false, 100},
      {"app execution alias", kFile, IO_REPARSE_TAG_APPEXECLINK, false, false, false, 100},
      {"cloud file", kFile, IO_REPARSE_TAG_CLOUD, false, true, false, 100},
      {"cloud file, another provider", kFile, IO_REPARSE_TAG_CLOUD_3, false, true, false, 100},
      {"cloud folder", kFolder, IO_REPARSE_TAG_CLOUD_F, false, true, false, 0},
      {"projected folder", kFolder, IO_REPARSE_TAG_PROJFS, false, false, true, 0},
      {"a tag without the reparse attribute", FILE_ATTRIBUTE_DIRECTORY, IO_REPARSE_TAG_MOUNT_POINT, false, false,
       true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(win32::IsLink(c.attributes, c.tag), c.link);
    EXPECT_EQ(win32::IsCloudFile(c.attributes, c.tag), c.cloud);
    EXPECT_EQ(win32::IsRealFolder(c.attributes, c.tag), c.realFolder);
    EXPECT_EQ(win32::SizeOf(c.attributes, c.tag, 100), c.bytes);
  }
}

// A file that another program holds open (sharing deletion) goes at once
// where the system has POSIX semantics; where it only marks the file for
// deletion (Wine, older Windows), the file is still there, and it must stay
// with "in use", its bytes not counted.
TEST_F(Win32Test, FileHeldOpenElsewhereIsNeverCountedUnlessItWent) {
  prefix.File("C:\\Temp\\held.tmp", "0123456789");
  prefix.File("C:\\Temp\\sub\\held.log", "0123456");
  prefix.File("C:\\Temp\\free.tmp", "12345");
  constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  UniqueHandle held = HoldOpen(prefix.Host("C:\\Temp\\held.tmp"), GENERIC_READ, kShareAll);
  UniqueHandle heldBelow = HoldOpen(prefix.Host("C:\\Temp\\sub\\held.log"), GENERIC_READ, kShareAll);
  ASSERT_TRUE(held.valid() && heldBelow.valid());

  StayReason reason = StayReason::kMounted;
  int64_t bytes = -1;
  const bool deleted = platform->DeleteFile("C:\\Temp\\held.tmp", &reason, &bytes);
  EXPECT_EQ(deleted, !prefix.Exists("C:\\Temp\\held.tmp"));
  EXPECT_EQ(reason, deleted ? StayReason::kNone : StayReason::kInUse);
  EXPECT_EQ(bytes, deleted ? 10 : -1);

  const Removal removal = platform->EmptyFolder("C:\\Temp", {});
  const bool heldStayed = prefix.Exists("C:\\Temp\\sub\\held.log");
  EXPECT_FALSE(prefix.Exists("C:\\Temp\\free.tmp"));
  EXPECT_EQ(removal.bytesRemoved, heldStayed ? 5 : 12);
  EXPECT_EQ(removal.reason, heldStayed ? StayReason::kInUse : StayReason::kNone);
  if (UnderWine()) {  // Wine 8 has no POSIX semantics: both stay
    EXPECT_FALSE(deleted);
    EXPECT_TRUE(heldStayed);
  }
}

// A file with another name elsewhere frees nothing when one name goes: its
// bytes count only with the last name.
TEST_F(Win32Test, BytesOfAFileWithOtherNamesAreNotCountedAsFreed) {
  prefix.File("C:\\Temp\\linked.tmp", "0123456789");
  prefix.File("C:\\Temp\\sub\\linked.log", "0123456");
  prefix.File("C:\\Temp\\alone.tmp", "12345");
  for (const char* name : {"C:\\Temp\\linked.tmp", "C:\\Temp\\sub\\linked.log"}) {
    const std::string other = prefix.Host(std::string("C:\\Keep\\") + (name + 8));
    std::filesystem::create_directories(std::filesystem::path(Wide(other)).parent_path());
    ASSERT_TRUE(CreateHardLinkW(Wide(other).c_str(), Wide(prefix.Host(name)).c_str(), nullptr)) << name;
  }

  int64_t bytes = -1;
  EXPECT_TRUE(platform->DeleteFile("C:\\Temp\\linked.tmp", nullptr, &bytes));
  EXPECT_EQ(bytes, 0);
  const Removal removal = platform->EmptyFolder("C:\\Temp", {});
  EXPECT_TRUE(removal.AllGone());
  EXPECT_EQ(removal.bytesRemoved, 5);
  EXPECT_TRUE(prefix.Exists("C:\\Keep\\linked.tmp"));
  EXPECT_TRUE(prefix.Exists("C:\\Keep\\sub\\linked.log"));
}

// Another program's current folder is open without sharing deletion: it is
// still a folder to the file services, and what it holds is emptied.
TEST_F(Win32Test, FolderInUseAsAnotherProgramsCurrentFolderIsStillEmptied) {
  prefix.File("C:\\Cache\\cwd\\a.tmp", "abc");
  prefix.File("C:\\Cache\\cwd\\deeper\\b.tmp", "bb");
  UniqueHandle current = HoldOpen(prefix.Host("C:\\Cache\\cwd"), FILE_TRAVERSE | SYNCHRONIZE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE);
  ASSERT_TRUE(current.valid());

  StayReason reason = StayReason::kMounted;
  EXPECT_FALSE(platform->DeleteFile("C:\\Cache\\cwd", &reason));
  EXPECT_EQ(reason, StayReason::kOther);  // a folder, not a file in use
  EXPECT_EQ(platform->Attributes("C:\\Cache\\cwd"), kAttrDirectory);

  const Removal inside = platform->EmptyFolder("C:\\Cache\\cwd", {});
  EXPECT_TRUE(inside.AllGone());
  EXPECT_EQ(inside.bytesRemoved, 5);
  EXPECT_TRUE(prefix.IsEmptyFolder("C:\\Cache\\cwd"));

  prefix.File("C:\\Cache\\cwd\\c.tmp", "c");
  const Removal above = platform->EmptyFolder("C:\\Cache", {});
  EXPECT_EQ(above.bytesRemoved, 1);
  EXPECT_EQ(above.reason, StayReason::kInUse);  // the folder itself cannot go while in use
  EXPECT_TRUE(prefix.IsEmptyFolder("C:\\Cache\\cwd"));
}

// A found item is deleted only while it is still the file the scan saw (its
// volume and file index from the listing), and emptied only while it is
// still the folder the scan measured; anything else stands untouched.
TEST_F(Win32Test, ItemsThatChangedSinceTheScanStayAsChanged) {
  namespace fs = std::filesystem;
  auto host = [this](const std::string& path) { return fs::path(Wide(prefix.Host(path))); };
  prefix.File("C:\\Junk\\x.tmp", "x");
  prefix.File("C:\\Junk\\y.tmp", "y");
  prefix.File("C:\\Junk\\cache\\a.tmp", "a");
  prefix.File("C:\\Junk\\logs\\b.log", "b");
  prefix.File("C:\\Junk\\same\\c.tmp", "c");
  prefix.File("C:\\Junk\\z.tmp", "z");
  const FoundItem fileToFolder = SeenNow(*platform, "C:\\Junk\\x.tmp");
  const FoundItem fileToFile = SeenNow(*platform, "C:\\Junk\\y.tmp");
  const FoundItem folderToFile = SeenNow(*platform, "C:\\Junk\\cache");
  const FoundItem folderToFolder = SeenNow(*platform, "C:\\Junk\\logs");
  const FoundItem sameFolder = SeenNow(*platform, "C:\\Junk\\same");
  const FoundItem sameFile = SeenNow(*platform, "C:\\Junk\\z.tmp");
  ASSERT_EQ(fileToFolder.kind, EntryKind::kFile);
  ASSERT_EQ(folderToFile.kind, EntryKind::kFolder);

  fs::remove(host("C:\\Junk\\x.tmp"));
  prefix.File("C:\\Junk\\x.tmp\\inside.txt", "keep");
  prefix.File("C:\\Junk\\y.new", "another");  // made first, so it cannot take the old index
  fs::remove(host("C:\\Junk\\y.tmp"));
  fs::rename(host("C:\\Junk\\y.new"), host("C:\\Junk\\y.tmp"));
  RemoveHostTree(prefix.Host("C:\\Junk\\cache"));
  prefix.File("C:\\Junk\\cache", "keep");
  fs::rename(host("C:\\Junk\\logs"), host("C:\\Junk\\old-logs"));
  prefix.File("C:\\Junk\\logs\\inside.txt", "keep");

  for (const FoundItem& item : {fileToFolder, fileToFile}) {
    StayReason reason = StayReason::kNone;
    EXPECT_FALSE(platform->DeleteFile(item, &reason)) << item.path;
    EXPECT_EQ(reason, StayReason::kChanged) << item.path;
  }
  for (const FoundItem& item : {folderToFile, folderToFolder}) {
    EXPECT_EQ(platform->EmptyFolder(item, {}).reason, StayReason::kChanged) << item.path;
  }
  for (const char* kept : {"C:\\Junk\\x.tmp\\inside.txt", "C:\\Junk\\y.tmp", "C:\\Junk\\cache",
                           "C:\\Junk\\logs\\inside.txt"}) {
    EXPECT_TRUE(prefix.Exists(kept)) << kept;
  }
  // What did not change goes.
  EXPECT_TRUE(platform->DeleteFile(sameFile));
  EXPECT_TRUE(platform->EmptyFolder(sameFolder, {}).AllGone());
  EXPECT_FALSE(prefix.Exists("C:\\Junk\\z.tmp"));
  EXPECT_TRUE(prefix.IsEmptyFolder("C:\\Junk\\same"));
}

// The walks hold a bounded number of handles whatever the depth: sampled
// between entries on a tree deeper than the bound.
TEST_F(Win32Test, DeepWalksHoldABoundedNumberOfHandles) {
  const int levels = 2 * static_cast<int>(win32::kOpenFolders) + 8;
  MakeDeepTree(prefix.Host("C:\\Deep"), levels, 16);
  const size_t before = OpenHandles();
  size_t most = before;
  const StopCheck sample = [&] {
    most = std::max(most, OpenHandles());
    return false;
  };

  EXPECT_EQ(platform->FolderSize("C:\\Deep", sample), (levels + 15) / 16);
  const Removal removal = platform->EmptyFolder("C:\\Deep", {}, {}, sample);
  EXPECT_TRUE(removal.AllGone());
  EXPECT_EQ(removal.bytesRemoved, (levels + 15) / 16);
  EXPECT_TRUE(prefix.IsEmptyFolder("C:\\Deep"));
  ASSERT_GT(before, 0u) << "the system's handle table cannot be read here";
  EXPECT_LE(most - before, win32::kOpenFolders + 4);
}

// Neither the stack nor the handles bound the depth of a tree that is
// measured or emptied. Under Wine 8 this cannot run: its server resolves the
// full Unix path of every folder it opens, which grows quadratically with the
// depth, and it does not delete a folder whose path is longer than PATH_MAX
// although the call succeeds. The test above runs there instead.
TEST_F(Win32Test, HundredThousandLevelsAreMeasuredAndRemovedCompletely) {
  if (UnderWine()) GTEST_SKIP() << "Wine 8 cannot open or delete folders 100,000 levels deep in time";
  MakeDeepTree(prefix.Host("C:\\Deep"), 100000, 1000);
  EXPECT_EQ(platform->FolderSize("C:\\Deep"), 100);
  const Removal removal = platform->EmptyFolder("C:\\Deep", {});
  EXPECT_TRUE(removal.AllGone());
  EXPECT_EQ(removal.bytesRemoved, 100);
  EXPECT_TRUE(prefix.IsEmptyFolder("C:\\Deep"));
}

// The machine's drives are found when a file service is first called, on
// that call's thread (the worker's), never while the platform is made on the
// window thread.
TEST_F(Win32Test, DrivesAreFoundOnTheFirstServiceCallsThread) {
  prefix.File("C:\\a.txt", "a");
  int asked = 0;
  DWORD askedOn = 0;
  win32::Win32Platform lazy(
      [&] {
        ++asked;
        askedOn = GetCurrentThreadId();
        return prefix.Drives();
      },
      "");
  EXPECT_EQ(asked, 0);
  DWORD worker = 0;
  int64_t size = -1;
  std::thread([&] {
    worker = GetCurrentThreadId();
    size = lazy.FileSize("C:\\a.txt");
  }).join();
  EXPECT_EQ(size, 1);
  EXPECT_EQ(lazy.Attributes("C:\\"), kAttrDirectory);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(askedOn, worker);
}

// On the machine's own drives, the bin shows only the folder of the user the
// program runs as: an administrator can open everyone's.
TEST_F(Win32Test, RecycleBinListsOnlyTheCurrentUsersFolder) {
  const std::string sid = win32::CurrentUserSid();
  ASSERT_EQ(sid.rfind("S-1-5-", 0), 0u) << sid;
  prefix.File("C:\\$Recycle.Bin\\" + sid + "\\$R1.txt", "mine");
  prefix.File("C:\\$Recycle.Bin\\S-1-5-21-1-2-3-1001\\$R2.txt", "theirs");
  prefix.Folder("C:\\$Recycle.Bin\\S-1-5-18");
  prefix.File("C:\\mnt\\d\\$RECYCLE.BIN\\S-1-5-21-1-2-3-1002\\$R3.txt", "theirs too");
  prefix.Folder("C:\\mnt\\d\\$RECYCLE.BIN\\" + sid);
  DriveMap drives = prefix.Drives();
  drives['D'] = prefix.Host("C:\\mnt\\d");

  win32::Win32Platform own([drives] { return drives; }, sid);
  EXPECT_EQ(static_cast<Platform&>(own).RecycleBinFolders(),
            (std::vector<std::string>{"C:\\$Recycle.Bin\\" + sid, "D:\\$RECYCLE.BIN\\" + sid}));
  // Without an owner (a test's map) every user's folder is its own row.
  EXPECT_EQ(Platform::FromDriveMap(drives)->RecycleBinFolders().size(), 5u);
}

}  // namespace
}  // namespace qm::testing
