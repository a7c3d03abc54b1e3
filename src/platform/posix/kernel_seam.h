// What the POSIX back end asks of the kernel in places that no test can
// otherwise change on the machine it runs on: the call that reads a folder's
// listing (to make one fail part way), the call that opens a folder to list
// or walk it (to refuse it as to a user without the right, which root, who
// runs the tests, never is) and where the mount IDs of folders come
// from (to walk as on a kernel whose statx lacks STATX_MNT_ID, or one that
// gives no mount ID at all). The program itself never changes them; a test
// that does puts them back before it ends.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace qm {

// Reads the next block of a folder's listing, as getdents64 does.
using ListingRead = ssize_t (*)(int folder, void* buffer, size_t size);
// Opens `name` of the open folder `folder` for reading, as openat does.
using FolderOpen = int (*)(int folder, const char* name, int flags);

enum class MountIds {
  kStatx,   // statx's STATX_MNT_ID, else name_to_handle_at's: the kernel's best
  kHandle,  // name_to_handle_at's only, as on kernels before STATX_MNT_ID
  kNone,    // none: mounts are told apart by device alone
};

struct KernelSeam {
  ListingRead readListing;
  FolderOpen openFolder;
  MountIds mountIds = MountIds::kStatx;
};

// The seam every walk and look-up of the POSIX back end goes through.
KernelSeam& Kernel();

}  // namespace qm
