// The Windows registry back end's decisions that do not need the registry
// itself, apart so that they can be checked one by one.
#pragma once

#include <windows.h>

#include <string>

#include "platform/registry.h"

namespace qm::win32 {

// Whether a change to a key may be made, and else why not. `machine`: the
// key lies in HKEY_LOCAL_MACHINE; `elevated`: this process runs with
// administrator rights; `openError`: what opening the key for the change
// gave. HKEY_LOCAL_MACHINE is changed only with administrator rights, even
// where a key's own permissions would let a user write it: such rows stay
// with kNeedsAdmin.
RegStatus ChangeRefusal(bool machine, bool elevated, LONG openError);

// The status of a registry call that gave `error` for a key of
// HKEY_LOCAL_MACHINE (`machine`) or HKEY_CURRENT_USER.
RegStatus StatusOfError(bool machine, LONG error);

// Whether this process runs with administrator rights (an elevated token).
bool ProcessIsElevated();

// This machine's name, for the names of its registry backups; empty when the
// system does not say.
std::string ComputerName();

}  // namespace qm::win32
