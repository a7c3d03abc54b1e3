// The Windows program's interface language: Chinese, the language it is
// written in, for a user whose display language is any Chinese, else English
// from the same translations the Qt program uses (translations/*.ts, made into
// a table at build time by tools/translation_table.py).
#pragma once

#include <cstddef>

namespace qm::win32 {

struct TextEntry {
  const char* context;
  const char* source;
  const char* translation;
};
// The finished English translations, sorted by context, then source (bytes).
extern const TextEntry kEnglishTexts[];
extern const size_t kEnglishTextCount;

// Whether the texts are English: chosen by UseEnglish, else by the user's
// display language (GetUserDefaultUILanguage) on first use.
bool EnglishInterface();
// Chooses the language for the rest of the process: tests, and nothing else.
void UseEnglish(bool english);

}  // namespace qm::win32
