/*
 * Builds the shared fixture for the window tests. The rules document has four categories, each
 * holding a single rule over one junk folder, and is enciphered with the key, salt and mask the
 * program embeds. Event helpers pump Qt until a condition holds or 10 seconds pass. A forwarding
 * platform counts searches and can park FolderSize or one chosen DeleteFile until a stop check
 * answers true. AppTest fills the prefix with junk files of known sizes and a canary folder,
 * snapshots the canary, and offers the prefix as the only place, reached through the holding
 * platform so holds and counters apply to every pass.
 */
#include "app_fixture.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QTest>
#include <QTreeWidget>
#include <chrono>
#include <thread>

#include "rules/rules_decoder.h"
#include "rules_encoder.h"

namespace qm::testing {

namespace {

constexpr int kTimeoutMs = 10000;

// One category: its key, a first member that is no group, and one group with
// one rule entry.
std::string Category(const std::string& key, const std::string& name, const std::string& path,
                     const std::string& rule) {
  // `path` is pasted into the JSON text unescaped, so callers pass its backslashes already
  // doubled, as TestRulesBlob does.
  return R"({")" + key + R"(":[{"说明":"测试","组":[{"Info":{"Name":")" + name + R"(","Path":")" +
         path + R"(","Rule":")" + rule + R"(","Defaylt":"1"}}]}]})";
}

}  // namespace

std::string BlobOf(const std::string& document) {
  // Because the same key, salt and mask are used as the program carries, the blob decodes through
  // the program's own loader.
  return EncodeRules(document, EmbeddedRulesKey(), EmbeddedRulesSalt(), EmbeddedRulesMask());
}

std::string TestRulesBlob() {
  // Category order here is the order of AppState's four category flags, so flag 0 selects the
  // system folder and flag 2 the web cache.
  return BlobOf(R"({"Type":[)" +
                Category("系统垃圾", "系统文件", R"(C:\\junk\\sys\\)", "*<SDIR>|*<SFIL>") + "," +
                Category("注册表垃圾", "注册表文件", R"(C:\\junk\\reg\\)", "*<SFIL>") + "," +
                Category("浏览器垃圾", "网页缓存", R"(C:\\junk\\web\\)", "*<SFIL>") + "," +
                Category("其他垃圾", "其他文件", R"(C:\\junk\\other\\)", "*<SFIL>") + "]}");
}

bool ProcessEventsUntil(const std::function<bool()>& done) {
  // The deadline is checked only while `done` is false, so a condition that already holds returns
  // true at once.
  QDeadlineTimer deadline(kTimeoutMs);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    // QTest::qWait runs the event loop while it waits, so signals queued from the scan thread
    // reach the window between checks.
    QTest::qWait(2);
  }
  return true;
}

QMessageBox* VisibleMessageBox() {
  // Message boxes appear as top-level widgets of their own; the first visible one in the list is
  // returned.
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* box = dynamic_cast<QMessageBox*>(widget);
    if (box && box->isVisible()) return box;
  }
  return nullptr;
}

std::vector<std::string> RowPaths(const QTreeWidget& list) {
  std::vector<std::string> paths;
  for (int row = 0; row < list.topLevelItemCount(); ++row) {
    paths.push_back(list.topLevelItem(row)->text(2).toStdString());
  }
  return paths;
}

FileSearch HoldingPlatform::FindFirst(const std::string& pattern, FindFilter filter) {
  // Counted before forwarding, so a call counts even when the target fails.
  ++searches;
  return target_.FindFirst(pattern, filter);
}

int64_t HoldingPlatform::FolderSize(const std::string& path, const StopCheck& stop, EntryId* id,
                                    FolderCount* count) {
  ++searches;
  // The pass's own stop check ends the hold, so `held` turns true while the scan thread waits
  // inside FolderSize and a stop request is what lets it continue.
  if (holdFolderSize) Hold(stop);
  return target_.FolderSize(path, stop, id, count);
}

bool HoldingPlatform::DeleteFile(const FoundItem& item, StayReason* reason, int64_t* bytes) {
  // Only the call whose 1-based number equals holdDeleteAt is held; the pre-increment makes the
  // first value 1, so holdDeleteAt 0 never matches.
  if (++deletes_ == holdDeleteAt) Hold(stopRequested);
  return target_.DeleteFile(item, reason, bytes);
}

void HoldingPlatform::Hold(const std::function<bool()>& stop) {
  held = true;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
  // An empty std::function counts as never true, so a hold without a stop check runs to the
  // deadline.
  while (!(stop && stop())) {
    // Returning here skips releasedByStop, which lets a test tell a timeout from a stop.
    if (std::chrono::steady_clock::now() > giveUp) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  releasedByStop = true;
}

AppTest::AppTest() {
  state.RulesKey = EmbeddedRulesKey();
  // The system folder's three files total 1000 + 536 + 512 = 2048 bytes, the 2 KB the header
  // promises.
  prefix.FileOfSize("C:\\junk\\sys\\a.tmp", 1000);
  prefix.FileOfSize("C:\\junk\\sys\\b.tmp", 536);
  prefix.FileOfSize("C:\\junk\\sys\\logs\\x.log", 512);
  prefix.FileOfSize("C:\\junk\\reg\\r.dat", 100);
  prefix.FileOfSize("C:\\junk\\web\\cache.bin", 3000);
  prefix.FileOfSize("C:\\junk\\other\\o.dat", 100);
  // These files lie outside every junk folder; canaryBefore records them so a test can show a
  // clean left them untouched.
  prefix.File("C:\\keep\\doc.txt", "keep me");
  prefix.File("C:\\keep\\sub\\more.txt", "and me");
  canaryBefore = Snapshot(canary);
}

PlaceChoice AppTest::Places() {
  PlaceChoice choice;
  choice.places.push_back({PlaceKind::kFolder, "测试", prefix.Root(), prefix.Drives(), ""});
  // Each opened place gets a fresh wrapper that forwards to `platform` without owning it, so every
  // call still passes through the holds and counters.
  choice.openPlatform = [this](const Place&) { return std::make_unique<ForwardingPlatform>(static_cast<Platform&>(platform)); };
  return choice;
}

}  // namespace qm::testing
