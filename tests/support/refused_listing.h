// The system refusing to list one folder, as it refuses an ordinary user
// C:\Windows\Temp: through the POSIX back end's kernel seam (root, who runs
// the tests, is refused nothing, whatever the folder's mode) or the Win32
// back end's system seam (Wine, run by root, refuses nothing either). The
// folder cannot be listed, searched or measured while the object lives;
// everything else is as before.
#pragma once

#include <string>

#include "support/temp_prefix.h"

namespace qm::testing {

class RefusedListing {
 public:
  // Refuses the existing folder `windowsPath` of the prefix (on Windows,
  // every folder of its name).
  RefusedListing(const TempPrefix& prefix, const std::string& windowsPath);
  ~RefusedListing();
  RefusedListing(const RefusedListing&) = delete;
  RefusedListing& operator=(const RefusedListing&) = delete;
};

}  // namespace qm::testing
