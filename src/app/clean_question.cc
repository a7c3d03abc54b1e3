/*
 * Builds the texts and checks the results window needs around a clean, from the rows' Shown,
 * Ticked and LeftOut flags and the place chosen. CopyTicks writes the list's tick boxes into the
 * Ticked flags that NothingTicked, SelectionStatusText, RunningPlaces and RunningLeftovers read,
 * so those only match the list once it has run. Both running checks call the caller's `running`
 * probe, and each asks it as few times as it can: only for ticked places that have a host path,
 * and once per distinct prefix.
 */
#include "app/clean_question.h"

#include <algorithm>
#include <map>

#include "scan/scan_pass.h"
#include "scan/sizes.h"

namespace qm {

std::string CleanPlaceText(const AppState& state) {
  // A non-empty PlaceText wins; otherwise drive C: is named, with the host folder in parentheses
  // only when DriveCFolder is known.
  if (!state.PlaceText.empty()) return state.PlaceText;
  if (state.DriveCFolder.empty()) return "C: 盘";
  return "C: 盘（" + state.DriveCFolder + "）";
}

// The lines about saves only appear when some game is listed. The closing sentence differs between
// the registry and the non-registry case.
std::string CleanQuestionText(const CleanSelection& selection, const std::string& place) {
  std::string text = "将删除 " + std::to_string(selection.items) + " 项垃圾，共 " +
                     MegabytesText(selection.bytes) + " MB。\n位置：" + place;
  if (selection.recycleBin) text += "\n回收站里的文件也会一并删除。";
  if (!selection.games.empty()) {
    text += "\n已卸载游戏的残留：";
    // The separator goes before every name but the first, so {"A", "B"} gives "A、B".
    for (size_t i = 0; i < selection.games.size(); ++i) text += (i ? "、" : "") + selection.games[i];
    text += "。";
    if (selection.savesKept) text += "\n游戏存档会先移到 quillmoder/kept-saves 文件夹保留，不会删除。";
    if (selection.savesDeleted) text += "\n勾选了“连同存档删除”的游戏，存档也会删除。";
  }
  if (selection.registry) {
    const std::string folder = RegistryBackupFolder();
    // An empty backup folder is shown as a note that no backup folder could be made, rather than
    // as a blank path.
    text += "\n注册表项删除前会先备份到：" + (folder.empty() ? std::string("（无法建立备份文件夹）") : folder);
    return text + "\n删除的文件无法恢复，确定要清理吗？";
  }
  return text + "\n删除后无法恢复，确定要清理吗？";
}

std::string RunningWineText(const std::vector<std::string>& places) {
  std::string names;
  for (size_t i = 0; i < places.size(); ++i) names += (i ? "、" : "") + places[i];
  return "Wine 正在这些位置运行：" + names +
         "。\n清理正在运行的程序的文件可能损坏它的数据；默认跳过这些位置。";
}

std::vector<size_t> RunningPlaces(const AppState& state, const std::vector<ScanPlace>& places,
                                  const std::function<bool(const std::string&)>& running) {
  std::vector<size_t> found;
  for (size_t place = 0; place < places.size(); ++place) {
    // Only rows that are both shown and ticked count, so a ticked row hidden from the list does
    // not put its place in the warning. This walks all rows once for each place.
    const bool ticked = std::any_of(state.ResultRows.begin(), state.ResultRows.end(), [&](const ResultRow& row) {
      return row.Place == place && row.Shown && row.Ticked;
    });
    // The short-circuit order means `running` is asked only of ticked places, and never of an
    // empty HostPath.
    if (ticked && !places[place].HostPath.empty() && running(places[place].HostPath)) found.push_back(place);
  }
  return found;
}

std::vector<std::string> RunningLeftovers(const AppState& state,
                                          const std::function<bool(const std::string&)>& running) {
  // Caches each prefix's answer, so `running` is called once per distinct WinePrefix however many
  // rows share it.
  std::map<std::string, bool> asked;
  std::vector<std::string> names;
  for (const ResultRow& row : state.ResultRows) {
    if (row.WinePrefix.empty() || !row.Shown || !row.Ticked || row.LeftOut || row.ItemCount == 0) continue;
    // try_emplace reports `first` only on the prefix's first sighting; the false placeholder is
    // then replaced by the real answer.
    auto [answer, first] = asked.try_emplace(row.WinePrefix, false);
    if (first) answer->second = running(row.WinePrefix);
    const std::string& name = row.Game.empty() ? row.Type : row.Game;
    // The linear search drops repeated names and keeps the order in which they were first seen.
    if (answer->second && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  return names;
}

std::string RunningLeftoversText(const std::vector<std::string>& names) {
  std::string list;
  for (size_t i = 0; i < names.size(); ++i) list += (i ? "、" : "") + names[i];
  return "Wine 正在这些游戏的前缀中运行，它们的残留这次不会清理：" + list + "。";
}

std::string SelectionStatusText(const AppState& state) {
  std::string text = ScanDoneText(state.ScanTotalBytes);
  for (const ResultRow& row : state.ResultRows) {
    // One unticked shown row is enough to add the selected figure. With every shown row ticked, or
    // with no rows, the label is the scan total alone.
    if (row.Shown && !row.Ticked) {
      return text + "，已选 " + MegabytesText(SelectedForClean(state).bytes) + " MB";
    }
  }
  return text;
}

bool NothingTicked(const AppState& state) {
  for (const ResultRow& row : state.ResultRows) {
    if (row.Shown && row.Ticked) return false;
  }
  // An empty ResultRows also counts as nothing ticked.
  return true;
}

// Hidden rows neither take a tick nor change. For rows [shown, hidden, shown] and ticks {true,
// false}, row 0 becomes ticked, row 1 keeps its flag and row 2 becomes unticked. Ticks left over
// after the last shown row are ignored.
void CopyTicks(const std::vector<bool>& ticks, AppState& state) {
  size_t next = 0;
  for (ResultRow& row : state.ResultRows) {
    if (next == ticks.size()) return;
    if (row.Shown) row.Ticked = ticks[next++];
  }
}

}  // namespace qm
