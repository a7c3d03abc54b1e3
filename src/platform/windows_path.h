// Windows paths as text: taken apart into a drive letter and names, and
// search patterns split into their folder and wildcard mask. Shared by every
// back end; nothing here touches the file system.
#pragma once

#include <string>
#include <vector>

namespace qm {

// A Windows path taken apart: its drive letter (upper case) and the names
// below the drive root. Empty and "." components are dropped and ".." is
// applied, never climbing above the root.
struct WindowsPath {
  char drive = 0;
  std::vector<std::string> parts;
  bool endsWithSeparator = false;  // "C:\a\": names a folder only
};

// False for a path without a drive letter, or with a component that no
// Windows name can be.
bool ParseWindowsPath(const std::string& path, WindowsPath* parsed);

// Splits a search pattern into its folder ("C:\a\") and its last component,
// the wildcard mask ("*.log"). False when the mask is empty or holds a
// character no Windows name can, wildcards aside.
bool SplitPattern(const std::string& pattern, std::string* folder, std::string* mask);

// True when the path's last component holds `*` or `?`.
bool HasWildcard(const std::string& path);

}  // namespace qm
