// The running-Wine check of wine_server.h on Windows, which has no Wine
// prefixes to guard.
#include "platform/wine_server.h"

namespace qm {

bool WineServerRunning(const std::string&, const std::string&) { return false; }

}  // namespace qm
