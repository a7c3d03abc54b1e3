// Translate and Shown for the Windows program, from the table of English
// texts.
#include "app/win32/texts.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "app/texts.h"
#include "app/ui_text.h"

namespace qm {

namespace {

// -1 until chosen, then 0 for Chinese and 1 for English.
std::atomic<int> english{-1};

// Looks `source` up in kEnglishTexts by binary search, which relies on the table's order: context
// first, then source, both compared with strcmp. Returns an empty string when no entry matches
// both exactly.
std::string English(const char* context, const std::string& source) {
  const win32::TextEntry* end = win32::kEnglishTexts + win32::kEnglishTextCount;
  const auto before = [](const win32::TextEntry& entry, const std::pair<const char*, const char*>& key) {
    const int byContext = std::strcmp(entry.context, key.first);
    return byContext != 0 ? byContext < 0 : std::strcmp(entry.source, key.second) < 0;
  };
  const win32::TextEntry* found =
      std::lower_bound(win32::kEnglishTexts, end, std::make_pair(context, source.c_str()), before);
  // lower_bound yields the first entry not before the key, which may belong to another context or
  // source, so both are checked again.
  if (found == end || std::strcmp(found->context, context) != 0 || found->source != source) return {};
  return found->translation;
}

}  // namespace

bool win32::EnglishInterface() {
  // Decided on the first call only: any Chinese display language, whatever its region, keeps the
  // Chinese texts.
  if (english < 0) english = PRIMARYLANGID(GetUserDefaultUILanguage()) != LANG_CHINESE;
  return english == 1;
}

void win32::UseEnglish(bool chosen) { english = chosen; }

std::string Translate(const char* context, const char* text) {
  if (!win32::EnglishInterface()) return text;
  std::string translated = English(context, text);
  // A missing or empty translation shows the Chinese source instead.
  return translated.empty() ? text : translated;
}

std::string Shown(const std::string& text) {
  return win32::EnglishInterface() ? TranslatedText(text, English) : text;
}

}  // namespace qm
