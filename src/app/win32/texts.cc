// The Windows program's texts: the Chinese the app is written in.
#include "app/texts.h"

namespace qm {

std::string Translate(const char*, const char* text) { return text; }

std::string Shown(const std::string& text) { return text; }

}  // namespace qm
