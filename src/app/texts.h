// Texts in the interface language for the toolkit-neutral parts (command line,
// runs without a window): the same translations the windows use, as UTF-8.
#pragma once

#include <string>

namespace qm {

// `text` of `context`, written in the app's own code, in the interface
// language. Marked for the translation tools like QCoreApplication::translate.
std::string Translate(const char* context, const char* text);
// A text made outside the app's own code (a rule's name, a reason, a status
// line with its numbers) in the interface language; see UiText.
std::string Shown(const std::string& text);
// `form` with "%1" replaced by `first` and "%2" by `second`, in one pass, so
// that a value holding "%2" stays as it is.
inline std::string WithValues(const std::string& form, const std::string& first,
                              const std::string& second = {}) {
  std::string out;
  for (size_t at = 0; at < form.size(); ++at) {
    if (form[at] == '%' && at + 1 < form.size() && (form[at + 1] == '1' || form[at + 1] == '2')) {
      out += form[++at] == '1' ? first : second;
    } else {
      out += form[at];
    }
  }
  return out;
}

}  // namespace qm
