// UTF-8 and UTF-16 through the system's own conversions.
#include <windows.h>

#include "platform/text.h"

namespace qm::text {

std::wstring Widen(const std::string& text) {
  if (text.empty()) return {};
  int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                                   nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  if (length > 0) {
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                        wide.data(), length);
  }
  return wide;
}

bool Narrow(const wchar_t* text, size_t length, std::string* out) {
  out->clear();
  if (length == 0) return true;
  int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, static_cast<int>(length), nullptr, 0,
                                 nullptr, nullptr);
  if (size <= 0) return false;
  out->resize(static_cast<size_t>(size));
  WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, static_cast<int>(length), out->data(), size,
                      nullptr, nullptr);
  return true;
}

}  // namespace qm::text
