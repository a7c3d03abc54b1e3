// Whether Wine is running in a prefix. While its wineserver runs, the server
// owns the prefix's registry (it rewrites user.reg and system.reg every 30
// seconds and at exit) and programs hold files of the prefix open, so the
// registry of such a prefix is never edited and a clean of it asks first.
#pragma once

#include <string>

namespace qm {

// True when a wineserver runs for the prefix folder `prefix` (a host path):
// either the server's lock (an fcntl write lock on byte 0 of
// `<tmpRoot>/.wine-<uid>/server-<dev>-<inode>/lock`, device and inode of the
// prefix folder in hex, uid its owner; Debian's Wine uses the folder named in
// `<prefix>/wineserver` instead of `.wine-<uid>`) is held, or another process
// holds the prefix folder itself open, as the server does; that second look
// finds a server whose /tmp is private (Flatpak). False for a folder that cannot be
// looked at and on a system without Wine prefixes (Windows). `tmpRoot` is
// "/tmp" but for tests.
bool WineServerRunning(const std::string& prefix, const std::string& tmpRoot = "/tmp");

}  // namespace qm
