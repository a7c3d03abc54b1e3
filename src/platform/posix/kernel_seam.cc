#include "platform/posix/kernel_seam.h"

#include <dirent.h>
#include <fcntl.h>

namespace qm {

namespace {

ssize_t ReadListing(int folder, void* buffer, size_t size) { return getdents64(folder, buffer, size); }

int OpenFolder(int folder, const char* name, int flags) { return openat(folder, name, flags); }

}  // namespace

KernelSeam& Kernel() {
  static KernelSeam seam{.readListing = &ReadListing, .openFolder = &OpenFolder};
  return seam;
}

}  // namespace qm
