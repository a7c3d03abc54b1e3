// Plain reads of the host file system for the platform's own set-up (the
// drive map, discovering places), outside any drive: resolved folders, Wine's
// drive links, folder listings, small text files, the login name.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/platform.h"

namespace qm::host {

// The folder the path names, every link followed; empty when it is broken or
// not a folder.
std::string ResolvedFolder(const std::string& path);
// The drive letter upper-cased; 0 for a character that is no ASCII letter.
char DriveLetter(char c);
// The drives of the Wine prefix at the resolved folder `prefix`: each
// dosdevices/x: entry maps drive X to the folder it leads to, every link
// followed; an entry that is broken or no folder maps nothing.
DriveMap DosDevices(const std::string& prefix);

// Names of the entries of the folder whose own type (links not followed) is
// `type` (S_IFDIR, S_IFREG), sorted by bytes; none when it cannot be read.
std::vector<std::string> EntryNames(const std::string& folder, mode_t type);
// The name of the real folder (not a link) in `folder` that equals `name`
// ignoring ASCII letter case, exact spelling first; empty when there is none.
std::string FolderNamed(const std::string& folder, const std::string& name);
// Reads a text file of at most 1 MB whole (also one whose size the system
// does not report, such as /proc/self/mounts). False when it cannot.
bool ReadSmallFile(const std::string& path, std::string* text);
// The effective user's login name; empty when it cannot be found.
std::string LoginName();

}  // namespace qm::host
