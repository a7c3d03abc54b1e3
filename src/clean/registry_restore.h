// Putting a registry backup back: the file a clean wrote before it deleted
// registry entries, restored through the same registry it came from.
#pragma once

#include <string>

#include "platform/platform.h"

namespace qm {

// Reads the backup file at the host path `backupFile` and puts its keys and
// values back into the platform's registry (nothing there is deleted). The
// registry's own status: kWineRunning with nothing written while the place's
// wineserver runs, kBadBackup / kUnreadable for a file that is no backup,
// kNoRegistry for a place without a registry.
RegStatus RestoreRegistryBackup(Platform& platform, const std::string& backupFile);

}  // namespace qm
