// Texts made outside the app's own code (a rule's name, a reason, a status
// line with its numbers) in the interface language, free of any toolkit: each
// window set brings the translations it loaded as a lookup.
#pragma once

#include <functional>
#include <string>

namespace qm {

// The translation of `source` in `context` ("UiText" for the app's texts,
// "RuleNames" for the rules' names); empty when there is none.
using TextLookup = std::function<std::string(const char* context, const std::string& source)>;

// `text` in the interface language: each line on its own, whole when the
// translations know it, else as one of the forms with values whose values
// (numbers, paths, nested texts) are kept or translated in turn. A line the
// translations do not know comes back as it is.
std::string TranslatedText(const std::string& text, const TextLookup& lookup);

}  // namespace qm
