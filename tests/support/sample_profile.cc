#include "support/sample_profile.h"

#include <algorithm>

namespace qm::testing {

namespace {

class Builder {
 public:
  // `file` below `folder` is junk, and `folder` is one a rule empties.
  void Junk(const std::string& folder, const std::string& file) {
    if (std::find(profile.junkFolders.begin(), profile.junkFolders.end(), folder) ==
        profile.junkFolders.end()) {
      profile.junkFolders.push_back(folder);
    }
    profile.junk.push_back(folder + file);
  }
  void Kept(const std::string& folder, std::initializer_list<const char*> files) {
    for (const char* file : files) profile.kept.push_back(folder + file);
  }

  SampleProfile profile;
};

// The caches a Chromium-style profile folder holds, and beside them what the
// browser keeps of its user. `newLayout` keeps the entries in Cache\Cache_Data,
// as Chromium does today; the older layout keeps them in Cache.
void ChromiumProfile(Builder& b, const std::string& profile, bool newLayout) {
  b.Junk(profile + "Cache\\", newLayout ? "Cache_Data\\f_000001" : "data_1");
  b.Junk(profile + "Code Cache\\", "js\\index");
  b.Junk(profile + "GPUCache\\", "data_0");
  b.Junk(profile + "DawnGraphiteCache\\", "data_0");
  b.Junk(profile + "DawnWebGPUCache\\", "data_0");
  b.Junk(profile + "Service Worker\\CacheStorage\\", "3f2a9c\\index");
  b.Kept(profile, {"Bookmarks", "Cookies", "Network\\Cookies", "Login Data", "History",
                   "Preferences", "Web Data", "Service Worker\\Database\\000003.log",
                   "Service Worker\\ScriptCache\\index", "Local Storage\\leveldb\\000005.ldb",
                   "IndexedDB\\https_mail.example.com_0.indexeddb.leveldb\\000003.log",
                   "Extensions\\abcdefgh\\1.0\\manifest.json"});
}

// The shader caches Chromium keeps once for all profiles, at the top of its
// user data folder.
void ChromiumShaderCaches(Builder& b, const std::string& userData) {
  b.Junk(userData + "ShaderCache\\", "data_2");
  b.Junk(userData + "GrShaderCache\\", "data_3");
  b.Junk(userData + "GraphiteDawnCache\\", "data_4");
  b.Junk(userData + "GPUPersistentCache\\", "data_5");
}

// A Chromium-style user data folder: every cache a rule takes, in each of the
// profiles and at the top, and what the browser keeps beside them.
void Chromium(Builder& b, const std::string& userData, std::initializer_list<const char*> profiles) {
  bool first = true;
  for (const char* name : profiles) {
    ChromiumProfile(b, userData + name + "\\", first);
    first = false;
  }
  ChromiumShaderCaches(b, userData);
  b.Kept(userData, {"Local State", "First Run", "Crashpad\\settings.dat"});
}

// Opera's profile is its user data folder: the shader caches are inside it.
// Its Local half holds the web cache, its Roaming half everything else.
void Opera(Builder& b, const std::string& local, const std::string& roaming) {
  for (const char* name : {"Opera Stable\\", "Opera GX Stable\\"}) {
    b.Junk(local + "Opera Software\\" + name + "Cache\\", "Cache_Data\\data_0");
    ChromiumProfile(b, roaming + "Opera Software\\" + name, false);
    ChromiumShaderCaches(b, roaming + "Opera Software\\" + name);
    b.Kept(roaming + "Opera Software\\" + name, {"Local State"});
  }
}

// A Firefox profile as Windows splits it: the caches on the Local side, the
// user's data (history, passwords, cookies) on the Roaming side.
void Firefox(Builder& b, const std::string& local, const std::string& roaming,
             const std::string& name) {
  const std::string cache = local + "Mozilla\\Firefox\\Profiles\\" + name + "\\";
  b.Junk(cache + "cache2\\entries\\", "0A1B2C");
  b.Junk(cache + "cache2\\", "trash1234\\5D6E7F");
  b.Junk(cache + "startupCache\\", "scriptCache.bin");
  b.Junk(cache + "thumbnails\\", "page.png");
  b.Kept(cache, {"cache2\\index", "cache2\\doomed\\1", "safebrowsing\\google4\\goog-phish.vlpset"});
  b.Kept(roaming + "Mozilla\\Firefox\\Profiles\\" + name + "\\",
         {"places.sqlite", "cookies.sqlite", "key4.db", "logins.json", "prefs.js",
          "startupCache\\note.txt", "cache2\\entries\\kept"});
}

// An Electron program's folder: its caches, and beside them its own data.
void Electron(Builder& b, const std::string& folder) {
  b.Junk(folder + "Cache\\", "Cache_Data\\f_000002");
  b.Junk(folder + "Code Cache\\", "wasm\\index");
  b.Junk(folder + "GPUCache\\", "data_1");
  b.Kept(folder, {"Local Storage\\leveldb\\000003.log", "IndexedDB\\file__0.indexeddb.leveldb\\LOG",
                  "Cookies", "Preferences", "settings.json", "blob_storage\\a1\\b2"});
}

SampleProfile Make() {
  Builder b;
  b.profile.userName = "alice";
  const std::string home = "C:\\Users\\alice\\";
  const std::string local = home + "AppData\\Local\\";
  const std::string roaming = home + "AppData\\Roaming\\";
  const std::string localLow = home + "AppData\\LocalLow\\";
  const std::string win = "C:\\windows\\";
  const std::string programData = "C:\\ProgramData\\";

  // What a user keeps anywhere: no rule reaches these.
  b.Kept(home, {"Documents\\report.docx", "Desktop\\note.txt", "Downloads\\setup.exe",
                "Pictures\\photo.jpg", "Music\\song.mp3", "Videos\\clip.mp4",
                "Favorites\\Links\\site.url", "Saved Games\\Quest\\save1.sav",
                "Documents\\My Games\\Quest\\save.dat", "NTUSER.DAT", "TempNotes\\todo.txt",
                "Documents\\WeChat Files\\wxid_a1\\Msg\\MSG0.db",
                "Documents\\WeChat Files\\wxid_a1\\FileStorage\\File\\2026-12\\合同.pdf",
                "Documents\\Tencent Files\\12345\\FileRecv\\照片.zip", ".npmrc",
                ".nuget\\packages\\newtonsoft.json\\13.0.1\\lib\\Newtonsoft.Json.dll"});
  b.Kept(local, {"Temp.txt", "App\\data.db", "Microsoft\\Windows\\Explorer\\iconcache_256.db",
                 "Microsoft\\Windows\\INetCookies\\cookie.txt",
                 "Microsoft\\Windows\\History\\History.IE5\\index.dat"});
  b.Kept(roaming, {"App\\settings.ini", "Microsoft\\Windows\\Start Menu\\Programs\\App.lnk"});
  b.Kept(win, {"win.ini", "explorer.exe", "system32\\kernel32.dll",
               "system32\\drivers\\etc\\hosts", "system32\\config\\SYSTEM", "Fonts\\simsun.ttc"});
  b.Kept("C:\\", {"Program Files\\App\\app.exe", "ProgramData\\App\\config.xml",
                  "CloudMusic\\VipSongsDownload\\歌.ncm",
                  "Program Files (x86)\\Steam\\steamapps\\common\\Quest\\quest.exe",
                  "Program Files (x86)\\Steam\\userdata\\42\\remote\\save.dat"});

  // System junk.
  b.Junk(win + "Temp\\", "~DF1234.tmp");
  b.Junk(win + "Temp\\", "msi5\\setup.log");
  b.Junk(local + "Temp\\", "old.tmp");
  b.Junk(local + "Temp\\", "unzip\\readme.txt");
  b.Junk(home + "Temp\\", "wine-1a2b.tmp");  // where Wine keeps a user's TEMP
  b.Junk(home + "Temp\\", "extract\\setup.exe");
  b.Junk(win + "Logs\\", "setup.log");
  b.Junk(win + "Logs\\CBS\\", "CBS.log");
  b.Junk(win + "Logs\\DISM\\", "dism.log");
  b.Kept(win + "Logs\\", {"keep.txt", "CBS\\CbsPersist.cab"});
  b.Junk(win + "Prefetch\\", "NOTEPAD.EXE-1234.pf");
  b.Kept(win + "Prefetch\\", {"Layout.ini"});
  b.Junk(win + "SoftwareDistribution\\Download\\", "a1b2\\update.cab");
  b.Junk(win + "SoftwareDistribution\\Download\\", "part.tmp");
  b.Kept(win + "SoftwareDistribution\\", {"DataStore\\DataStore.edb"});
  b.Junk(local + "Microsoft\\Windows\\WER\\ReportArchive\\", "AppCrash_1\\Report.wer");
  b.Junk(programData + "Microsoft\\Windows\\WER\\ReportArchive\\", "Kernel_1\\Report.wer");
  b.Junk(local + "Microsoft\\Windows\\Explorer\\", "thumbcache_256.db");
  b.Junk("C:\\$RECYCLE.BIN\\", "S-1-5-21-1001\\$RA1B2C3.docx");

  // Browser junk.
  Firefox(b, local, roaming, "abc.default");
  Firefox(b, local, roaming, "k3x9q7.default-esr");
  b.Kept(roaming + "Mozilla\\Firefox\\", {"profiles.ini", "installs.ini"});
  b.Junk(local + "Microsoft\\Windows\\INetCache\\", "IE\\ABC\\page.htm");
  Chromium(b, local + "Google\\Chrome\\User Data\\", {"Default", "Profile 1", "Guest Profile"});
  Chromium(b, local + "Microsoft\\Edge\\User Data\\", {"Default", "Profile 2"});
  Chromium(b, local + "BraveSoftware\\Brave-Browser\\User Data\\", {"Default"});
  Chromium(b, local + "Vivaldi\\User Data\\", {"Default"});
  Chromium(b, local + "Tencent\\QQBrowser\\User Data\\", {"Default"});
  Chromium(b, roaming + "360se6\\User Data\\", {"Default"});
  Opera(b, local, roaming);

  // Other junk: dumps, system caches, shader caches.
  b.Junk(local + "CrashDumps\\", "app.exe.1234.dmp");
  b.Kept(local + "CrashDumps\\", {"readme.txt"});
  b.Junk(win + "Minidump\\", "121226-01.dmp");
  b.Kept(win + "Minidump\\", {"notes.txt"});
  b.Junk(win, "MEMORY.DMP");
  b.Junk(local + "Microsoft\\Windows\\WER\\ReportQueue\\", "AppCrash_2\\Report.wer");
  b.Junk(programData + "Microsoft\\Windows\\WER\\ReportQueue\\", "Critical_3\\Report.wer");
  const std::string deliveryOptimization =
      win + "ServiceProfiles\\NetworkService\\AppData\\Local\\Microsoft\\Windows\\DeliveryOptimization\\";
  b.Junk(deliveryOptimization + "Cache\\", "0a1b2c\\content.bin");
  b.Kept(deliveryOptimization, {"State\\dosvc.dat"});
  b.Junk(local + "D3DSCache\\", "5f3a\\shader.idx");
  b.Junk(local + "NVIDIA\\DXCache\\", "quest_1.nvph");
  b.Junk(local + "NVIDIA\\GLCache\\", "abc\\def.bin");
  b.Junk(localLow + "NVIDIA\\PerDriverVersion\\DXCache\\", "quest_2.nvph");
  b.Junk(local + "AMD\\DxCache\\", "a.parc");
  b.Junk(local + "AMD\\DxcCache\\", "b.parc");
  b.Junk(local + "AMD\\VkCache\\", "c.parc");
  b.Kept(local + "AMD\\", {"CN\\settings.json"});
  b.Junk(localLow + "Intel\\ShaderCache\\", "quest.exe_1\\cache.bin");
  b.Kept(localLow, {"Studio\\Quest\\save.dat", "Intel\\settings.ini"});

  // Other junk: programs' own caches, beside their data.
  Electron(b, roaming + "discord\\");
  Electron(b, roaming + "Slack\\");
  b.Junk(roaming + "Slack\\Service Worker\\CacheStorage\\", "9e8d\\index");
  b.Kept(roaming + "Slack\\", {"storage\\slack-workspaces", "Service Worker\\Database\\MANIFEST"});
  Electron(b, roaming + "Microsoft\\Teams\\");
  b.Kept(roaming + "Microsoft\\Teams\\", {"desktop-config.json", "Backgrounds\\Uploads\\me.png"});
  Electron(b, roaming + "Code\\");
  b.Junk(roaming + "Code\\CachedData\\", "1a2b3c\\chrome\\js\\main.code");
  b.Junk(roaming + "Code\\CachedExtensionVSIXs\\", "ms-python.python-2026.1.0");
  b.Kept(roaming + "Code\\", {"User\\settings.json", "User\\keybindings.json",
                              "User\\snippets\\cpp.json", "User\\globalStorage\\state.vscdb",
                              "User\\History\\-5a1b\\entries.json", "Backups\\1700000000\\untitled-1"});
  Electron(b, local + "Steam\\htmlcache\\");
  b.Junk(local + "Netease\\CloudMusic\\Cache\\", "Cache\\1234-320-abc.uc");
  b.Junk(local + "Netease\\CloudMusic\\Cache\\", "webapp2\\index.html");
  b.Kept(local + "Netease\\CloudMusic\\", {"Library\\webdb.dat", "Download\\歌曲.mp3"});
  b.Junk(local + "pip\\Cache\\", "http-v2\\a\\b\\c1d2");
  b.Kept(roaming + "pip\\", {"pip.ini"});
  b.Junk(local + "npm-cache\\", "_cacache\\index-v5\\ab\\cd\\ef");
  b.Kept(roaming + "npm\\", {"node_modules\\tool\\package.json"});
  b.Junk(local + "NuGet\\v3-cache\\", "1a2b$ps_api.nuget.org_v3_index.json\\list.dat");
  b.Junk(local + "NuGet\\plugins-cache\\", "x\\y.dat");
  b.Kept(roaming + "NuGet\\", {"NuGet.Config"});
  b.Junk(localLow + "Sun\\Java\\Deployment\\cache\\", "6.0\\12\\3a4b5c-6d7e8f");
  b.Kept(localLow + "Sun\\Java\\Deployment\\", {"deployment.properties",
                                               "security\\exception.sites"});
  return b.profile;
}

}  // namespace

const SampleProfile& ShippedRulesProfile() {
  static const SampleProfile profile = Make();
  return profile;
}

std::string KeptContent(const std::string& path) { return "keep: " + path; }

void LayOut(const SampleProfile& profile, TempPrefix& prefix) {
  for (const std::string& path : profile.junk) prefix.FileOfSize(path, kJunkFileBytes);
  for (const std::string& path : profile.kept) prefix.File(path, KeptContent(path));
}

}  // namespace qm::testing
