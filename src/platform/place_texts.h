// What discovering places reads from other programs' text files: Valve's
// KeyValues (Steam's libraryfolders.vdf and app manifests), Lutris's game
// files and the mount table. Each reader takes what it can and never fails: a
// text broken off or malformed midway gives what stood before the fault.
#pragma once

#include <string>
#include <vector>

namespace qm::place_texts {

// One pair of a Valve KeyValues text, with the depth of the block it stands in
// (0 outside any) and the name of that block.
struct KeyValue {
  int depth;
  std::string key;
  std::string value;
  std::string block;
};
// The pairs of the text in order. False when the text is broken off or
// malformed midway; `pairs` then holds those before the fault.
bool ReadKeyValues(const std::string& text, std::vector<KeyValue>* pairs);

// The library folders a libraryfolders.vdf lists: "path" in each numbered
// block, or the numbered value itself in the older layout; absolute paths only.
std::vector<std::string> SteamLibraryPaths(const std::string& vdf);
// The game's "name" in an appmanifest_<appid>.acf; empty when there is none.
std::string SteamGameName(const std::string& acf);

// The prefix a Lutris game file names in its game section, "~/" standing for
// `home`; empty when there is none or it is not an absolute path.
std::string LutrisPrefix(const std::string& yaml, const std::string& home);
// The game's name for a Lutris game file: its "name", else the file's name
// without ".yml" and the time Lutris appends ("portal-2-1650000000.yml").
std::string LutrisGameName(const std::string& yaml, const std::string& fileName);
// The name a Bottles bottle.yml gives its bottle (its top-level "Name"); empty
// when it gives none.
std::string BottleName(const std::string& yaml);

struct Mount {
  std::string point;  // the mount point, its octal escapes ("\040") undone
  std::string type;   // the file system type
};
// The mounts of a table in the format of /proc/self/mounts.
std::vector<Mount> Mounts(const std::string& table);

}  // namespace qm::place_texts
