// The order in which every back end hands out a wildcard search's results.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace qm {

// The search over a folder's entries that match `mask`: those the filter
// keeps, sorted by name ignoring case, after "." and ".." where the filter
// and the mask take them, as Windows lists a folder's own entries first.
FileSearch OrderedSearch(std::vector<FindEntry> matches, const std::string& mask, FindFilter filter);

}  // namespace qm
