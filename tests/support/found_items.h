// Found items for tests: a path with what stands there now, as the scan would
// register it, and the paths of a list of items.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace qm::testing {

// The item at the path as a scan would see it now: a folder with the
// identity its measurement gives, a file with the identity its search gives,
// kNone when nothing is there. Its last name counts as listed.
FoundItem SeenNow(Platform& platform, const std::string& path);

std::vector<std::string> Paths(const std::vector<FoundItem>& items);

}  // namespace qm::testing
