#include "scan/path_expander.h"

#include "platform/text.h"

namespace qm {

namespace {

bool Contains(const std::string& text, const std::string& what) {
  return text::Find(text, what) != -1;
}

std::string ProfileFolder(const SystemInfo& info) {
  return info.ProfileFolder.empty() ? "C:\\Users\\" + info.UserName : info.ProfileFolder;
}

std::string FirefoxProfiles(const SystemInfo& info) {
  return ProfileFolder(info) + "\\AppData\\Local\\Mozilla\\Firefox\\Profiles\\";
}

// Lists the profile folders below `profilesFolder` into `profiles` and adds
// each one's `suffix` folder to `found`; the result becomes the list of found
// folders joined by "|" (empty when there are none). "Profiles\" holds nothing
// but profiles, whatever the user or the edition named them.
std::string ExpandFirefox(Platform& platform, const std::string& profilesFolder,
                          const std::string& suffix, std::vector<std::string>& profiles,
                          std::vector<std::string>& found, const StopCheck& stop) {
  if (ListSubfolders(platform, profilesFolder, profiles, stop) != 0) {
    for (const std::string& profile : profiles) found.push_back(profile + suffix);
  }
  return JoinTexts(found, "|");
}

// A profile folder of a Chromium-family browser below "User Data": "Default",
// "Profile <n>", and the guest and system profiles. Other folders there
// (ShaderCache, Crashpad, extensions' data) are the browser's own.
bool IsChromiumProfile(const std::string& folder) {
  const size_t slash = folder.rfind('\\');
  const std::string name = slash == std::string::npos ? folder : folder.substr(slash + 1);
  if (name == "Default" || name == "Guest Profile" || name == "System Profile") return true;
  if (!name.starts_with("Profile ") || name.size() == 8) return false;
  return name.find_first_not_of("0123456789", 8) == std::string::npos;
}

// Replaces `placeholder` in each "|"-separated path of `paths` by every
// profile folder in the folder before it that `isProfile` accepts, one path
// per profile; a path whose folder holds no profile drops out.
std::string ExpandEachProfile(Platform& platform, const std::string& paths,
                              const std::string& placeholder,
                              bool (*isProfile)(const std::string&), const StopCheck& stop) {
  std::vector<std::string> expanded;
  for (const std::string& path : text::Split(paths, "|")) {
    const int at = text::Find(path, placeholder);
    if (at == -1) {
      expanded.push_back(path);
      continue;
    }
    const std::string rest = text::Mid(path, at + static_cast<int>(placeholder.size()));
    std::vector<std::string> profiles;
    ListSubfolders(platform, text::Left(path, at - 1), profiles, stop);
    for (const std::string& profile : profiles) {
      if (isProfile == nullptr || isProfile(profile)) {
        expanded.push_back(WithTrailingBackslash(profile) + rest);
      }
    }
  }
  return JoinTexts(expanded, "|");
}

}  // namespace

std::string ExpandPath(const SystemInfo& info, Platform& platform, const std::string& pathTemplate,
                       const StopCheck& stop) {
  std::string result = pathTemplate;
  // Shared by the recycle bin and both Firefox steps, never cleared between them.
  std::vector<std::string> foundFolders;
  std::vector<std::string> profileFolders;

  // Each step asks whether its placeholder was in the template as given, so
  // a text inserted by an earlier step never triggers a later one.
  if (Contains(pathTemplate, "<USER>")) {
    result = text::Replace(result, "<USER>", ProfileFolder(info));
  }
  if (Contains(pathTemplate, "<WIN>")) {
    result = text::Replace(result, "<WIN>", info.WindowsDirectory);
  }
  if (Contains(pathTemplate, "<SYSTEM>")) {
    result = text::Replace(result, "<SYSTEM>", info.SystemDirectory);
  }
  if (Contains(pathTemplate, "<RECYCLEBIN>")) {
    // The per-user folders of every drive's bin, each its own path.
    result = text::Replace(result, "<RECYCLEBIN>", "C:\\$RECYCLE.BIN\\");
    foundFolders = platform.RecycleBinFolders(stop);
    if (!foundFolders.empty()) result = JoinTexts(foundFolders, "|");
  }
  if (Contains(pathTemplate, "<FIREFOX^1>")) {
    result = text::Replace(result, "<FIREFOX^1>", FirefoxProfiles(info));
    result = ExpandFirefox(platform, result, "\\cache2\\entries\\", profileFolders, foundFolders,
                           stop);
  }
  if (Contains(pathTemplate, "<FIREFOX^2>")) {
    result = text::Replace(result, "<FIREFOX^2>", FirefoxProfiles(info));
    result = ExpandFirefox(platform, result, "\\thumbnails\\", profileFolders, foundFolders, stop);
  }
  if (Contains(pathTemplate, "<PROFILE>")) {
    result = ExpandEachProfile(platform, result, "<PROFILE>", nullptr, stop);
  }
  if (Contains(pathTemplate, "<CHROMEPROFILE>")) {
    result = ExpandEachProfile(platform, result, "<CHROMEPROFILE>", IsChromiumProfile, stop);
  }
  return text::Replace(result, "\\\\", "\\");
}

int ListSubfolders(Platform& platform, const std::string& folder,
                   std::vector<std::string>& folders, const StopCheck& stop) {
  // An empty text names no folder (it would otherwise list the drive's root).
  if (folder.empty()) return 0;
  const std::string base = WithTrailingBackslash(folder);
  FileSearch search = platform.FindFirst(base + "*.*", FindFilter::kFolders);
  int count = 0;
  FindEntry entry;
  while (search.Next(&entry)) {
    // Drops "." and ".." along with every dot folder.
    if (!entry.name.starts_with('.')) {
      folders.push_back(base + entry.name);
      ++count;
    }
    if (stop && stop()) break;
  }
  search.Close();
  return count;
}

std::string WithTrailingBackslash(const std::string& folder) {
  return text::Right(folder, 1) == "\\" ? folder : folder + "\\";
}

std::string JoinTexts(const std::vector<std::string>& texts, const std::string& separator) {
  std::string joined;
  for (size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) joined += separator;
    joined += texts[i];
  }
  return joined;
}

}  // namespace qm
