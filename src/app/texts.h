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

// The first cell of a row whose items stayed: its reason, in the form
// "【只读】" or "【其他】已变化", then the row's already shown name. A bare
// mark runs into the name ("【只读】网页缓存"); words after the mark are set off
// from it ("【其他】已变化：网页缓存"). Without a reason, the name alone.
inline std::string WithReason(const std::string& reason, const std::string& name) {
  if (reason.empty()) return name;
  const std::string form = reason.ends_with("】") ? Translate("ResultsWindow", "%1%2")
                                                 : Translate("ResultsWindow", "%1：%2");
  return WithValues(form, Shown(reason), name);
}

}  // namespace qm
