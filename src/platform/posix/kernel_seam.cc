#include "platform/posix/kernel_seam.h"

#include <dirent.h>

namespace qm {

namespace {

ssize_t ReadListing(int folder, void* buffer, size_t size) { return getdents64(folder, buffer, size); }

}  // namespace

KernelSeam& Kernel() {
  static KernelSeam seam{.readListing = &ReadListing};
  return seam;
}

}  // namespace qm
