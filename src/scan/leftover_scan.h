// The scan of the leftovers place: one row in "其他垃圾" per leftover its host
// finds, named by the game or the file, measured, and ticked as its kind
// says. An uninstalled game's prefix gives a row for the prefix without its
// saves, which a clean moves aside first, and an unticked row for the saves.
#pragma once

#include "platform/leftovers.h"
#include "scan/junk_scanner.h"

namespace qm {

// Adds the rows of the leftovers `host` finds; when Steam's folders could
// not be judged, a row saying why. False when the scan was asked to stop.
bool ScanLeftovers(ScanContext& scan, LeftoverHost& host);

// The row texts: what each leftover is, before its name.
std::string LeftoverRowType(const Leftover& item);

}  // namespace qm
