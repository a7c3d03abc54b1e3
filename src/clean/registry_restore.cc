#include "clean/registry_restore.h"

namespace qm {

RegStatus RestoreRegistryBackup(Platform& platform, const std::string& backupFile) {
  RegStatus why = RegStatus::kOk;
  Registry* registry = platform.GetRegistry(&why);
  if (!registry) return why;
  const RegStatus writable = registry->Writable();
  if (writable != RegStatus::kOk) return writable;
  RegBackup backup;
  const RegStatus read = ReadRegFile(backupFile, &backup);
  if (read != RegStatus::kOk) return read;
  return registry->Import(backup);
}

}  // namespace qm
