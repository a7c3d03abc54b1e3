// Quillmoder benchmark: builds a synthetic prefix in a temporary folder and
// measures, in one run and side by side, the scan pass against `du -sb` of the
// same folders, the scan's time per file at this size against a tenth of it,
// the clean pass against `rm -rf` of an identical copy (in wall and in CPU
// time), the clean with half the found files deleted after the scan against
// the clean with none deleted, the decode and load of the embedded rules, the
// peak memory, the discovery of the places on a home with 300 Steam games and
// 100 uninstalled ones, and the measuring of an uninstalled game's prefix
// against du -sb. Prints one "name value" line per figure.
//
//   quillmoder_bench [files-in-temp]   (default 200000)

#include <sys/resource.h>
#include <unistd.h>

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
#include "platform/posix/leftover_host.h"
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

// CPU seconds, user and system, of this process or of its waited-for children.
double CpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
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

// Writes out what making and removing the junk left in the page cache, so
// that the disk's catching up falls on no timed removal.
void Settle() { Run("sync"); }

double CleanSeconds(qm::Platform& platform, qm::AppState& state) {
  qm::testing::RecordingView view;
  Settle();
  return Seconds([&] { qm::CleanPass(state, platform, view); });
}

// Deletes every other found file, as other programs may between the scan and
// the clean; the clean then meets each of them missing.
void VanishHalf(const TempPrefix& prefix, const qm::AppState& state) {
  for (size_t i = 0; i < state.FoundItems.size(); i += 2) {
    const std::string host = prefix.Host(state.FoundItems[i].path);
    if (fs::is_regular_file(fs::symlink_status(host))) fs::remove(host);
  }
}

int TotalFiles(int files) { return files + files / 2 + files / 10; }

// Discovery of the places on a home whose Steam lists three libraries, each
// holding 100 games with their Proton prefixes and manifests, and 100
// prefixes of games no longer installed, which the list marks.
double PlacesMilliseconds() {
  const std::string root = qm::testing::MakeTempFolder();
  const std::string home = root + "/home";
  const std::string steam = home + "/.local/share/Steam";
  const std::vector<std::string> libraries = {steam, root + "/lib2", root + "/lib3"};
  std::string vdf = "\"libraryfolders\"\n{\n";
  for (size_t i = 0; i < libraries.size(); ++i) {
    vdf += "\t\"" + std::to_string(i) + "\"\n\t{\n\t\t\"path\"\t\t\"" + libraries[i] + "\"\n\t}\n";
    qm::testing::AddSteamGames(libraries[i], 100000 + 100 * static_cast<int>(i), 100);
  }
  qm::testing::WriteHostFile(steam + "/steamapps/libraryfolders.vdf", vdf + "}\n");
  for (int id = 200000; id < 200100; ++id) {
    qm::testing::MakeHostPrefix(steam + "/steamapps/compatdata/" + std::to_string(id) + "/pfx", {"steamuser"});
  }
  qm::PlaceSources sources;
  sources.home = home;
  sources.loginName = kUser;
  const size_t uninstalled = std::ranges::count_if(qm::DiscoverPlaces(sources), &qm::Place::uninstalled);
  if (uninstalled != 100) std::fprintf(stderr, "places: %zu uninstalled games, not 100\n", uninstalled);
  const double best = 1000 * Best(5, [&] { qm::DiscoverPlaces(sources); });
  qm::testing::RemoveHostTree(root);
  return best;
}

// Measuring an uninstalled game's prefix of 100,000 files and 5 GB (sparse
// files: what is measured is their size, not their blocks) against du -sb of
// the same folder.
double LeftoverScanVsDu() {
  const std::string root = qm::testing::MakeTempFolder();
  const std::string prefix = root + "/home/.local/share/Steam/steamapps/compatdata/377160";
  constexpr int kFiles = 100000;
  constexpr off_t kFileBytes = 52429;  // 100,000 of them: 5 GB
  for (int i = 0; i < kFiles; ++i) {
    const std::string folder = prefix + "/pfx/drive_c/users/steamuser/dir" + std::to_string(i % 100) +
                               "/sub" + std::to_string(i % 7);
    if (i < 700) fs::create_directories(folder);
    const std::string file = folder + "/f" + std::to_string(i) + ".dat";
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out || ftruncate(fileno(out), kFileBytes) != 0) {
      std::perror(file.c_str());
      std::exit(1);
    }
    std::fclose(out);
  }
  auto host = qm::MakeLeftoverHost(root + "/home", root + "/data");
  int64_t measured = 0;
  // Taken in turns, the best of each: the machine's other work weighs on both alike.
  double measure = 1e9, du = 1e9;
  for (int round = 0; round < 5; ++round) {
    measure = std::min(measure, Seconds([&] { measured = host->Measure(prefix, {}); }));
    du = std::min(du, Seconds([&] { Run("du -sb '" + prefix + "' >/dev/null"); }));
  }
  if (measured != int64_t{kFiles} * kFileBytes) {
    std::fprintf(stderr, "leftover: measured %lld bytes\n", static_cast<long long>(measured));
  }
  qm::testing::RemoveHostTree(root);
  return measure / du;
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

  // The clean and rm -rf take turns, each going first once, on junk made
  // afresh for the second round; the best of each. Their wall time is mostly
  // the disk's (freed blocks are discarded at each commit here) and varies by
  // a fifth from one removal to the next; the CPU time, summed over both
  // rounds, tells the work each side asks of the kernel.
  double clean = 1e9, rm = 1e9, cleanCpu = 0, rmCpu = 0;
  auto timeClean = [&] {
    const double cpu = CpuSeconds(RUSAGE_SELF);
    clean = std::min(clean, CleanSeconds(*platform, state));
    cleanCpu += CpuSeconds(RUSAGE_SELF) - cpu;
  };
  auto timeRm = [&] {
    Settle();
    const double cpu = CpuSeconds(RUSAGE_CHILDREN);
    rm = std::min(rm, Seconds([&] { Run("rm -rf " + JunkFolders(copy)); }));
    rmCpu += CpuSeconds(RUSAGE_CHILDREN) - cpu;
  };
  timeClean();
  timeRm();
  MakeJunk(scanned, files);
  MakeJunk(copy, files);
  ScanSeconds(*platform, state, 1);
  timeRm();
  timeClean();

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
  Print("clean_cpu_vs_rm", cleanCpu / rmCpu);
  Print("vanished_clean_seconds", vanishedClean);
  Print("vanish_vs_clean", vanishedClean / clean);
  Print("decode_load_ms", loadSeconds * 1000 / kLoads);
  Print("peak_memory_mb", usage.ru_maxrss / 1024.0);
  Print("places_ms", PlacesMilliseconds());
  Print("leftover_scan_vs_du", LeftoverScanVsDu());
  return 0;
}
