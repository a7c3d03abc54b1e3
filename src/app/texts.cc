// The texts through the Qt translations the windows install.
#include "app/texts.h"

#include "app/translation.h"

namespace qm {

std::string Translate(const char* context, const char* text) {
  return Translated(context, text).toStdString();
}

std::string Shown(const std::string& text) { return UiText(text).toStdString(); }

}  // namespace qm
