#include "platform/leftovers.h"

#include <algorithm>
#include <sstream>

#include "platform/names.h"
#include "platform/place_texts.h"

namespace qm {

namespace {

// Value types of Valve's binary KeyValues.
enum : unsigned char {
  kVdfBlock = 0x00,
  kVdfString = 0x01,
  kVdfInt32 = 0x02,
  kVdfFloat32 = 0x03,
  kVdfPointer = 0x04,
  kVdfWideString = 0x05,
  kVdfColor = 0x06,
  kVdfUint64 = 0x07,
  kVdfEnd = 0x08,
  kVdfInt64 = 0x0A,
};

// Reads a text ended by a zero byte at `at`; false when the data ends first.
bool ReadCString(const std::string& data, size_t* at, std::string* text) {
  const size_t end = data.find('\0', *at);
  if (end == std::string::npos) return false;
  *text = data.substr(*at, end - *at);
  *at = end + 1;
  return true;
}

uint32_t LittleEndian32(const std::string& data, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(data[at + i]);
  return value;
}

// The fixed size of a value of the type; -1 for a type of no fixed size.
int FixedSize(unsigned char type) {
  switch (type) {
    case kVdfInt32:
    case kVdfFloat32:
    case kVdfPointer:
    case kVdfColor:
      return 4;
    case kVdfUint64:
    case kVdfInt64:
      return 8;
    default:
      return -1;
  }
}

// The version of a Wine installer's name and its kind ("gecko", "mono");
// false for any other name.
bool InstallerVersion(const std::string& name, std::string* kind, std::vector<int>* version) {
  for (const char* known : {"gecko", "mono"}) {
    for (const char joint : {'-', '_'}) {
      const std::string lead = std::string("wine") + joint + known + "-";
      if (!name.starts_with(lead)) continue;
      const bool installer = name.ends_with(".msi") || name.ends_with(".tar.xz") ||
                             name.ends_with(".tar.gz") || name.ends_with(".tar.bz2");
      if (!installer) return false;
      size_t at = lead.size();
      version->clear();
      while (at < name.size() && name[at] >= '0' && name[at] <= '9') {
        int part = 0;
        while (at < name.size() && name[at] >= '0' && name[at] <= '9' && part < 100000) {
          part = part * 10 + (name[at++] - '0');
        }
        version->push_back(part);
        if (at < name.size() && name[at] == '.' && at + 1 < name.size() && name[at + 1] >= '0' &&
            name[at + 1] <= '9') {
          ++at;
        } else {
          break;
        }
      }
      *kind = known;
      return !version->empty();
    }
  }
  return false;
}

}  // namespace

bool SteamAppId(const std::string& folderName, uint32_t* id) {
  if (folderName.empty() || folderName.size() > 10) return false;
  uint64_t value = 0;
  for (char c : folderName) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  // Ids of 2^31 and more are Steam's for non-Steam games.
  if (value == 0 || value >= (uint64_t{1} << 31)) return false;
  *id = static_cast<uint32_t>(value);
  return true;
}

SteamFolderVerdict JudgeSteamFolder(const std::string& folderName, const SteamCatalog& catalog,
                                    const std::function<bool()>& running) {
  uint32_t id = 0;
  if (!SteamAppId(folderName, &id)) return SteamFolderVerdict::kNotAGame;
  if (catalog.shortcuts.contains(id)) return SteamFolderVerdict::kShortcut;
  if (catalog.installed.contains(id)) return SteamFolderVerdict::kInstalled;
  if (!catalog.unsure.empty()) return SteamFolderVerdict::kUnsure;
  if (running && running()) return SteamFolderVerdict::kRunning;
  return SteamFolderVerdict::kLeftover;
}

std::string SteamGameTitle(const SteamCatalog& catalog, uint32_t id) {
  const auto named = catalog.names.find(id);
  if (named != catalog.names.end() && !named->second.empty()) return named->second;
  return "AppID " + std::to_string(id);
}

bool ShortcutIds(const std::string& data, std::set<uint32_t>* ids) {
  int depth = 0;
  size_t at = 0;
  while (at < data.size()) {
    const unsigned char type = static_cast<unsigned char>(data[at++]);
    if (type == kVdfEnd) {
      if (--depth < 0) return false;
      // The outermost block is followed by the end of the file's own block.
      if (depth == 0) return at < data.size() && data[at] == kVdfEnd;
      continue;
    }
    std::string key;
    if (!ReadCString(data, &at, &key)) return false;
    if (type == kVdfBlock) {
      ++depth;
    } else if (type == kVdfString || type == kVdfWideString) {
      std::string ignored;
      if (!ReadCString(data, &at, &ignored)) return false;
    } else {
      const int size = FixedSize(type);
      if (size < 0 || at + size > data.size()) return false;
      if (type == kVdfInt32 && names::EqualIgnoringCase(key, "appid")) {
        ids->insert(LittleEndian32(data, at));
      }
      at += size;
    }
  }
  return false;  // broken off before its last block closed
}

void LocalConfigNames(const std::string& vdf, std::map<uint32_t, std::string>* names) {
  std::vector<place_texts::KeyValue> pairs;
  place_texts::ReadKeyValues(vdf, &pairs);
  for (const place_texts::KeyValue& pair : pairs) {
    uint32_t id = 0;
    if (!pair.value.empty() && names::EqualIgnoringCase(pair.key, "name") && SteamAppId(pair.block, &id)) {
      names->emplace(id, pair.value);
    }
  }
}

bool DesktopEntryGame(const std::string& entry, uint32_t* id, std::string* name) {
  std::istringstream lines(entry);
  std::string line;
  bool inEntry = false;
  std::string exec;
  name->clear();
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with('[')) {
      inEntry = line == "[Desktop Entry]";
    } else if (inEntry && line.starts_with("Name=")) {
      *name = line.substr(5);
    } else if (inEntry && line.starts_with("Exec=")) {
      exec = line.substr(5);
    }
  }
  const std::string scheme = "steam://rungameid/";
  const size_t at = exec.find(scheme);
  if (at == std::string::npos || name->empty()) return false;
  const size_t start = at + scheme.size();
  const size_t end = exec.find_first_not_of("0123456789", start);
  return SteamAppId(exec.substr(start, end == std::string::npos ? std::string::npos : end - start), id);
}

std::vector<std::string> OutdatedWineInstallers(const std::vector<std::string>& fileNames) {
  std::map<std::string, std::vector<int>> newest;
  std::string kind;
  std::vector<int> version;
  for (const std::string& name : fileNames) {
    if (!InstallerVersion(name, &kind, &version)) continue;
    auto [at, added] = newest.emplace(kind, version);
    if (!added && at->second < version) at->second = version;
  }
  std::vector<std::string> outdated;
  for (const std::string& name : fileNames) {
    if (InstallerVersion(name, &kind, &version) && version < newest[kind]) outdated.push_back(name);
  }
  return outdated;
}

}  // namespace qm
