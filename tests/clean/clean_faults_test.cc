// A clean on Linux facing what its scan could not foresee: a folder listing
// that fails part way, and a mount that appears on an item's path between the
// scan and the clean. Either way the item keeps its row, with the reason, and
// only what really went counts as cleaned.
#include <dirent.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "clean/clean_fixture.h"
#include "clean/clean_pass.h"
#include "platform/posix/kernel_seam.h"
#include "scan/sizes.h"
#include "support/found_items.h"
#include "support/private_mounts.h"
#include "support/recording_view.h"

namespace qm::testing {
namespace {

namespace fs = std::filesystem;

// The one listing that fails: the first of the folder `inode` reads
// `firstBlock` bytes of entries (none when 0) and then fails with EIO; every
// other listing is the kernel's own.
struct FailingListing {
  ino_t inode = 0;
  size_t firstBlock = 0;
  int reads = 0;  // of that folder so far; it fails once, on the first or second
};
FailingListing* failing = nullptr;

ssize_t ReadThenFail(int folder, void* buffer, size_t size) {
  struct stat info;
  if (failing && failing->reads < 2 && fstat(folder, &info) == 0 && info.st_ino == failing->inode) {
    if (failing->reads++ == 0 && failing->firstBlock > 0) {
      return getdents64(folder, buffer, std::min(size, failing->firstBlock));
    }
    failing->reads = 2;
    errno = EIO;
    return -1;
  }
  return getdents64(folder, buffer, size);
}

class CleanFaultsTest : public CleanFixture {
 protected:
  std::string Item(const std::string& name) const { return std::string(kTemp) + "\\" + name; }

  // Cleans one ticked row of `bytes` listing the item as the scan saw it
  // before `change`.
  void CleanAfter(const std::string& item, int64_t bytes, const std::function<void()>& change,
                  AppState& state, RecordingView& view) {
    state.ResultRows.push_back({.Type = "垃圾", .Path = item, .Bytes = bytes, .ItemCount = 1, .Ticked = true});
    state.FoundItems.push_back(SeenNow(*platform_, item));
    change();
    CleanPass(state, *platform_, view);
  }
};

TEST_F(CleanFaultsTest, AListingThatFailsKeepsTheFolderAndCountsOnlyWhatWent) {
  constexpr int kFiles = 40;
  constexpr int64_t kSize = 1000;
  const struct {
    const char* what;
    size_t firstBlock;
  } cases[] = {
      {"before its first entry", 0},
      {"after its first few entries", 256},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (int i = 0; i < kFiles; ++i) prefix_.FileOfSize(Item("cache\\f" + std::to_string(i) + ".tmp"), kSize);
    struct stat info;
    ASSERT_EQ(stat(Host(Item("cache")).c_str(), &info), 0);
    FailingListing listing{.inode = info.st_ino, .firstBlock = c.firstBlock};
    const KernelSeam saved = Kernel();
    AppState state;
    RecordingView view;
    CleanAfter(Item("cache"), kFiles * kSize, [&] {
      failing = &listing;
      Kernel().readListing = &ReadThenFail;
    }, state, view);
    Kernel() = saved;
    failing = nullptr;

    EXPECT_EQ(listing.reads, 2) << "the listing did not fail";
    int left = 0;
    for (const auto& entry : fs::directory_iterator(Host(Item("cache")))) left += entry.is_regular_file();
    EXPECT_GT(left, 0);
    const int64_t gone = (kFiles - left) * kSize;
    EXPECT_EQ(gone > 0, c.firstBlock > 0);
    EXPECT_THAT(view.Calls(), ::testing::Contains("reason 0 【其他】"));
    EXPECT_THAT(view.Calls(), ::testing::Contains("status 清理完成！  成功清理 " + MegabytesText(gone) +
                                                  " MB垃圾，1 项未能清理"));
    ASSERT_EQ(state.ResultRows.size(), 1u);
    EXPECT_EQ(state.ResultRows[0].Bytes, left * kSize) << "the row keeps what remains";
    EXPECT_FALSE(state.ResultRows[0].Ticked);
    RemoveHostTree(Host(Item("cache")));
  }
}

// A mount now on the item's path, at the item or above it: nothing below the
// mount is touched (the canary holds the documents mounted there) and the
// item stays.
TEST_F(CleanFaultsTest, AMountOnAnItemsPathSinceTheScanKeepsTheItem) {
  std::string why;
  if (!EnterPrivateMounts(&why)) {
    GTEST_SKIP() << "bind mounts are impossible here (" << why
                 << "): run as root or allow unprivileged user namespaces";
  }
  // Descriptors opened before entering the namespace see the old mounts.
  platform_ = prefix_.MakePlatform();
  const std::string documents = Host("C:\\Users\\alice\\Documents");
  const struct {
    const char* what;
    std::string item;
    std::string mountedAt;  // where the documents, or one of them, are mounted
    std::string source;
    std::string reason;
  } cases[] = {
      {"on a found folder", Item("cache"), Item("cache"), documents, "【已挂载】"},
      {"on a found file", Item("x.tmp"), Item("x.tmp"), documents + "/report.docx", "【已挂载】"},
      {"on the folder above a found file", Item("logs\\a.log"), Item("logs"), documents, "【已挂载】"},
      {"on the folder above a found folder", Item("deep\\cache"), Item("deep"), documents, "【已挂载】"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    prefix_.FileOfSize(Item("cache\\a.tmp"), 10);
    prefix_.FileOfSize(Item("logs\\a.log"), 10);
    prefix_.FileOfSize(Item("deep\\cache\\b.tmp"), 10);
    prefix_.FileOfSize(Item("x.tmp"), 10);
    std::unique_ptr<ScopedBindMount> mount;
    AppState state;
    RecordingView view;
    CleanAfter(c.item, 10, [&] { mount = std::make_unique<ScopedBindMount>(c.source, Host(c.mountedAt)); },
               state, view);
    ASSERT_TRUE(mount->mounted());

    EXPECT_THAT(view.Calls(), ::testing::Contains("reason 0 " + c.reason));
    EXPECT_THAT(view.Calls(), ::testing::Contains("status 清理完成！  成功清理 0 MB垃圾，1 项未能清理"));
    ASSERT_EQ(state.ResultRows.size(), 1u);
    EXPECT_EQ(Paths(state.FoundItems), std::vector<std::string>{c.item});
    mount.reset();
    for (const char* name : {"cache", "logs", "deep", "x.tmp"}) RemoveHostTree(Host(Item(name)));
  }
}

}  // namespace
}  // namespace qm::testing
