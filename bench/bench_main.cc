// Quillmoder benchmark: builds a synthetic prefix in a temporary folder and
// measures, in one run and side by side, the scan pass against `du -sb` of the
// same folders, the scan's time per file at this size against a tenth of it,
// the clean pass against `rm -rf` of an identical copy, the clean with half
// the found files deleted after the scan against the clean with none deleted,
// the decode and load of the embedded rules, the peak memory, and the
// discovery of the places on a home with 300 Steam games. Prints one
// "name value" line per figure.
//
//   quillmoder_bench [files-in-temp]   (default 200000)

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "clean/clean_pass.h"
#include "rules/rules_decoder.h"
#include "rules/rules_document.h"
#include "scan/app_state.h"
#include "scan/scan_pass.h"
#include "platform/places.h"
#include "support/fixture_home.h"
#include "support/recording_view.h"
#include "support/temp_prefix.h"

namespace fs = std::filesystem;
using qm::testing::TempPrefix;

namespace {

const char kUser[] = "alice";
const std::string kLocal = std::string("C:\\Users\\") + kUser + "\\AppData\\Local\\";
const std::string kTemp = kLocal + "Temp";
const std::string kFirefoxEntries =
    kLocal + "Mozilla\\Firefox\\Profiles\\b3nch.default\\cache2\\entries";
const std::string kChromeCache = kLocal + "Google\\Chrome\\User Data\\Default\\Cache";

double Seconds(const std::function<void()>& work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Best(int runs, const std::function<void()>& work) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) best = std::min(best, Seconds(work));
  return best;
}

void WriteFile(const std::string& path, size_t bytes) {
  static const std::string kContent(8192, 'q');
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) {
    std::perror(path.c_str());
    std::exit(1);
  }
  std::fwrite(kContent.data(), 1, std::min(bytes, kContent.size()), out);
  std::fclose(out);
}

// `count` files: half flat in the folder, half spread over 100 nested folders.
void FillFolder(const std::string& host, int count, bool nested) {
  fs::create_directories(host);
  int flat = nested ? count / 2 : count;
  for (int i = 0; i < flat; ++i) WriteFile(host + "/f" + std::to_string(i) + ".tmp", 64 + i % 4000);
  for (int i = flat; i < count; ++i) {
    int group = i % 100;
    std::string dir = host + "/dir" + std::to_string(group) + "/sub" + std::to_string(i % 7);
    if (i - flat < 700) fs::create_directories(dir);
    WriteFile(dir + "/n" + std::to_string(i) + ".dat", 100 + i % 3000);
  }
}

void MakeJunk(const TempPrefix& prefix, int files) {
  FillFolder(prefix.Host(kTemp), files, true);
  FillFolder(prefix.Host(kFirefoxEntries), files / 2, false);
  FillFolder(prefix.Host(kChromeCache) + "/Cache_Data", files / 10, false);
}

std::string JunkFolders(const TempPrefix& prefix) {
  return "'" + prefix.Host(kTemp) + "' '" + prefix.Host(kFirefoxEntries) + "' '" +
         prefix.Host(kChromeCache) + "'";
}

void Run(const std::string& command) {
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "failed: %s\n", command.c_str());
    std::exit(1);
  }
}

void Print(const char* name, double value) { std::printf("%s %.4g\n", name, value); }

void FreshState(qm::AppState& state) {
  state.RulesKey = qm::EmbeddedRulesKey();
  state.SystemInfo = {kUser, "C:\\windows", "C:\\windows\\system32"};
  state.CategoryFlags = {1, 0, 1, 0};
  state.FoundItems.clear();
  state.ResultRows.clear();
  state.ScanTotalBytes = 0;
}

// The scan pass on a fresh state; the best of `runs` times.
double ScanSeconds(qm::Platform& platform, qm::AppState& state, int runs) {
  return Best(runs, [&] {
    FreshState(state);
    qm::testing::RecordingView view;
    qm::ScanPass(state, platform, view, qm::EmbeddedRulesBlob());
  });
}

double CleanSeconds(qm::Platform& platform, qm::AppState& state) {
  qm::testing::RecordingView view;
  return Seconds([&] { qm::CleanPass(state, platform, view); });
}

// Deletes every other found file, as other programs may between the scan and
// the clean; the clean then meets each of them missing.
void VanishHalf(const TempPrefix& prefix, const qm::AppState& state) {
  for (size_t i = 0; i < state.FoundItems.size(); i += 2) {
    const std::string host = prefix.Host(state.FoundItems[i]);
    if (fs::is_regular_file(fs::symlink_status(host))) fs::remove(host);
  }
}

int TotalFiles(int files) { return files + files / 2 + files / 10; }

// Discovery of the places on a home holding one place of every kind and 300
// Steam games, each with its Proton prefix and manifest.
double PlacesMilliseconds() {
  qm::testing::FixtureHome home;
  qm::testing::AddSteamGames(home.SteamLibrary(), 100000, 300);
  const qm::PlaceSources sources = home.Sources();
  qm::DiscoverPlaces(sources);  // warm the caches
  return 1000 * Best(5, [&] { qm::DiscoverPlaces(sources); });
}

}  // namespace

int main(int argc, char** argv) {
  int files = argc > 1 ? std::atoi(argv[1]) : 200000;
  qm::AppState state;

  // The scan's time per file on a tenth of the files, for the scale figure.
  double smallScan;
  {
    TempPrefix small;
    MakeJunk(small, files / 10);
    smallScan = ScanSeconds(*small.MakePlatform(), state, 3);
  }

  TempPrefix scanned, copy;
  MakeJunk(scanned, files);
  MakeJunk(copy, files);
  auto platform = scanned.MakePlatform();

  // Rules decode and load, the work the start button and the scan pass repeat.
  const int kLoads = 20;
  qm::RulesDocument document;
  double loadSeconds = Seconds([&] {
    for (int i = 0; i < kLoads; ++i) {
      document.LoadBytes(qm::RulesDecoder(qm::EmbeddedRulesBlob(), qm::EmbeddedRulesKey()));
    }
  });

  // du and the scan take turns, so that a burst of load elsewhere on the
  // machine falls on both alike; the best of five each.
  Run("du -sb " + JunkFolders(scanned) + " >/dev/null");  // warm the caches
  double du = 1e9, scan = 1e9;
  for (int round = 0; round < 5; ++round) {
    du = std::min(du, Seconds([&] { Run("du -sb " + JunkFolders(scanned) + " >/dev/null"); }));
    scan = std::min(scan, ScanSeconds(*platform, state, 1));
  }
  size_t foundItems = state.FoundItems.size();
  int64_t scanBytes = state.ScanTotalBytes;

  double clean = CleanSeconds(*platform, state);
  double rm = Seconds([&] { Run("rm -rf " + JunkFolders(copy)); });

  // The same junk again, half of it gone before the clean.
  MakeJunk(scanned, files);
  ScanSeconds(*platform, state, 1);
  VanishHalf(scanned, state);
  double vanishedClean = CleanSeconds(*platform, state);

  // The peak over the whole run: the scans and the cleans of their found items.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);

  Print("files", TotalFiles(files));
  Print("found_items", static_cast<double>(foundItems));
  Print("scan_total_mb", scanBytes / 1048576.0);
  Print("scan_seconds", scan);
  Print("du_seconds", du);
  Print("scan_vs_du", scan / du);
  Print("scan_scale", (scan / TotalFiles(files)) / (smallScan / TotalFiles(files / 10)));
  Print("clean_seconds", clean);
  Print("rm_seconds", rm);
  Print("clean_vs_rm", clean / rm);
  Print("vanished_clean_seconds", vanishedClean);
  Print("vanish_vs_clean", vanishedClean / clean);
  Print("decode_load_ms", loadSeconds * 1000 / kLoads);
  Print("peak_memory_mb", usage.ru_maxrss / 1024.0);
  Print("places_ms", PlacesMilliseconds());
  return 0;
}
