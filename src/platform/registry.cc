// The portable parts of the registry door: reasons, value texts, UTF-16,
// and the size and digest of an entry worked out from its exported sections,
// so that both back ends count alike.
#include "platform/registry.h"

#include <algorithm>

#include "platform/platform.h"
#include "platform/text.h"

namespace qm {
namespace {

// Writes one UTF-16 code unit as two bytes, low byte first, the little-endian order that value
// data and backup files use.
void AppendUnit(std::string* out, char16_t unit) {
  out->push_back(static_cast<char>(unit & 0xFF));
  out->push_back(static_cast<char>(unit >> 8));
}

// Picks 1 to 4 UTF-8 bytes by the code point's range; for example U+00E9 gives 0xC0|0x03 and
// 0x80|0x29, that is C3 A9. Only FromUtf16Le calls it, and it never passes a surrogate.
void AppendUtf8(std::string* out, char32_t c) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// FNV-1a, fed field by field; each field ends with its length so that
// ("ab","c") and ("a","bc") differ.
class Digest {
 public:
  void Add(const std::string& bytes) {
    for (unsigned char c : bytes) Mix(c);
    AddNumber(bytes.size());
  }
  void AddNumber(uint64_t n) {
    for (int i = 0; i < 8; ++i) Mix(static_cast<unsigned char>(n >> (8 * i)));
  }
  // Mapping 0 to 1 keeps a real digest from ever reading as "no digest" in RegEntry::digest, where
  // 0 turns the change check off.
  uint64_t value() const { return hash_ == 0 ? 1 : hash_; }  // 0 means "none"

 private:
  void Mix(unsigned char c) {
    hash_ ^= c;
    hash_ *= 0x100000001b3ULL;
  }
  uint64_t hash_ = 0xcbf29ce484222325ULL;
};

// Only A to Z are folded, so non-ASCII letters keep their case, matching the ASCII-only case rule
// for key lookups.
std::string FoldAscii(const std::string& text) {
  std::string folded = text;
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

// The key path relative to `root`: "" for the root itself; false when the
// key is not at or below it.
bool RelativeTo(const std::string& key, const std::string& root, std::string* rest) {
  // Both sides go through RegKeyPath first, so "HKCU\..." and "HKEY_CURRENT_USER\..." compare
  // equal and trailing separators drop; `rest` is therefore lowercase, which MeasureSections
  // relies on.
  const std::string k = FoldAscii(RegKeyPath(key)), r = FoldAscii(RegKeyPath(root));
  if (k == r) {
    rest->clear();
    return true;
  }
  // Requiring a backslash right after the root's length keeps "...\Foo" from matching the key
  // "...\FooBar".
  if (k.size() > r.size() && k.compare(0, r.size(), r) == 0 && k[r.size()] == '\\') {
    *rest = k.substr(r.size() + 1);
    return true;
  }
  return false;
}

// A value's size as Windows counts it: two bytes per UTF-16 unit of the name plus the raw data, so
// name "ab" with a 4-byte DWORD gives 2*2+4 = 8.
int64_t ValueBytes(const RegValue& value) {
  return 2 * Utf16Units(value.name) + static_cast<int64_t>(value.data.size());
}

// The last path element, or the whole text when there is no backslash.
std::string LastName(const std::string& key) {
  const size_t slash = key.rfind('\\');
  return slash == std::string::npos ? key : key.substr(slash + 1);
}

}  // namespace

std::string RegStatusText(RegStatus status) {
  switch (status) {
    case RegStatus::kOk: return "";
    case RegStatus::kNotFound: return "【其他】已不存在";
    case RegStatus::kNotWineHive: return "【其他】注册表文件不是 Wine 的格式";
    case RegStatus::kTruncated: return "【其他】注册表文件不完整";
    case RegStatus::kInvalidUtf8: return "【其他】注册表文件含有无效的 UTF-8 文字";
    case RegStatus::kUnreadable: return "【其他】注册表无法读取";
    case RegStatus::kNeedsAdmin: return "【需要管理员权限】";
    case RegStatus::kNoPermission: return "【没有权限】";
    case RegStatus::kWineRunning: return "【正在使用】Wine 正在运行";
    case RegStatus::kChanged: return "【其他】已变化";
    case RegStatus::kWriteFailed: return "【其他】注册表文件无法写入";
    case RegStatus::kBackupFailed: return "【其他】无法写入备份，未作更改";
    case RegStatus::kNoRegistry: return "【其他】此位置的注册表无法清理";
    case RegStatus::kBadBackup: return "【其他】不是可恢复的注册表备份";
  }
  // Reached only for a status outside the listed enumerators.
  return "";
}

// Roots are matched after folding, so "hkcu", "HKCU" and "Hkey_Current_User" all become
// "HKEY_CURRENT_USER"; "hklm\Software\" gives "HKEY_LOCAL_MACHINE\Software". An unknown root comes
// back unchanged apart from its trailing separators.
std::string RegKeyPath(const std::string& key) {
  static const struct {
    const char* shortName;
    const char* longName;
  } kRoots[] = {{"hkcu", "HKEY_CURRENT_USER"}, {"hklm", "HKEY_LOCAL_MACHINE"},
                {"hkey_current_user", "HKEY_CURRENT_USER"},
                {"hkey_local_machine", "HKEY_LOCAL_MACHINE"}};
  std::string path = key;
  while (!path.empty() && path.back() == '\\') path.pop_back();
  const size_t slash = path.find('\\');
  // With no backslash, substr up to npos takes the whole path as the root.
  const std::string root = FoldAscii(path.substr(0, slash));
  for (const auto& known : kRoots) {
    if (root == known.shortName) {
      return known.longName + (slash == std::string::npos ? std::string() : path.substr(slash));
    }
  }
  return path;
}

int64_t Utf16Units(const std::string& text) {
  int64_t units = 0;
  for (size_t at = 0; at < text.size();) {
    const int length = text::CharLength(text, at);
    // A 4-byte UTF-8 character lies above U+FFFF and takes a surrogate pair, so it counts two
    // units; every other length counts one.
    units += length == 4 ? 2 : 1;
    at += length;
  }
  return units;
}

std::string ToUtf16Le(const std::string& text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (size_t at = 0; at < text.size();) {
    const int length = text::CharLength(text, at);
    char32_t c = text::CodePointAt(text, at);
    // A one-byte piece at 0x80 or above is not a valid character on its own and is written as
    // U+FFFD.
    if (length == 1 && c >= 0x80) c = 0xFFFD;
    at += length;
    // Above U+FFFF the code point is split into a surrogate pair: U+1F600 less 0x10000 is 0xF600,
    // giving 0xD800+0x3D = D83D and 0xDC00+0x200 = DE00.
    if (c >= 0x10000) {
      c -= 0x10000;
      AppendUnit(&out, static_cast<char16_t>(0xD800 + (c >> 10)));
      AppendUnit(&out, static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      AppendUnit(&out, static_cast<char16_t>(c));
    }
  }
  return out;
}

// Output is built locally and moved into `text` only at the end, so `text` is left untouched on
// every false return.
bool FromUtf16Le(const std::string& bytes, std::string* text) {
  if (bytes.size() % 2 != 0) return false;
  std::string out;
  out.reserve(bytes.size() / 2);
  const size_t units = bytes.size() / 2;
  auto unit = [&](size_t i) {
    return static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                 static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
  };
  for (size_t i = 0; i < units; ++i) {
    const char16_t u = unit(i);
    // A high surrogate must be followed by a low one; D83D DE00 gives 0x10000 + (0x3D<<10) + 0x200
    // = U+1F600, and the extra ++i skips the low unit.
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 >= units) return false;
      const char16_t low = unit(i + 1);
      if (low < 0xDC00 || low > 0xDFFF) return false;
      AppendUtf8(&out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00));
      ++i;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      // A low surrogate without a high one before it is lone.
      return false;
    } else {
      AppendUtf8(&out, u);
    }
  }
  *text = std::move(out);
  return true;
}

bool RegValueText(const RegValue& value, std::string* text) {
  if (value.type != kRegSz && value.type != kRegExpandSz && value.type != kRegLink &&
      value.type != kRegMultiSz) {
    return false;
  }
  std::string all;
  if (!FromUtf16Le(value.data, &all)) return false;
  if (value.type != kRegMultiSz) {
    *text = all.substr(0, all.find('\0'));
    return true;
  }
  // Pieces end with NUL; the list ends with an empty piece.
  const size_t end = all.find(std::string("\0\0", 2));
  if (end != std::string::npos) all.resize(end);
  while (!all.empty() && all.back() == '\0') all.pop_back();
  std::replace(all.begin(), all.end(), '\0', '\n');
  *text = std::move(all);
  return true;
}

// The reverse of RegValueText: every piece gets a NUL and one more NUL ends the list, so pieces
// "a" and "b" are stored as "a\0b\0\0" in UTF-16LE. `type` is stored as given, unchecked.
RegValue RegStringValue(const std::string& name, uint32_t type, const std::string& text) {
  RegValue value;
  value.name = name;
  value.type = type;
  if (type == kRegMultiSz) {
    std::string pieces;
    for (const std::string& piece : text::Split(text, "\n")) {
      pieces += piece;
      pieces.push_back('\0');
    }
    pieces.push_back('\0');
    value.data = ToUtf16Le(pieces);
  } else {
    value.data = ToUtf16Le(text + std::string(1, '\0'));
  }
  return value;
}

RegValue RegDwordValue(const std::string& name, uint32_t number) {
  RegValue value;
  value.name = name;
  value.type = kRegDword;
  // Little-endian: 0x12345678 is stored as 78 56 34 12.
  for (int i = 0; i < 4; ++i) value.data.push_back(static_cast<char>(number >> (8 * i)));
  return value;
}

RegEntryInfo MeasureSections(const RegBackup& sections, const RegEntry& entry) {
  RegEntryInfo info;
  // A single value is looked for only in sections exactly at entry.key, its name matched ignoring
  // ASCII case; its digest covers type and data but not the name. When nothing matches, bytes and
  // digest stay 0.
  if (!entry.wholeKey) {
    for (const RegSection& section : sections) {
      std::string rest;
      if (!RelativeTo(section.key, entry.key, &rest) || !rest.empty()) continue;
      for (const RegValue& value : section.values) {
        if (FoldAscii(value.name) != FoldAscii(entry.value)) continue;
        Digest digest;
        digest.AddNumber(value.type);
        digest.Add(value.data);
        info.bytes = ValueBytes(value);
        info.digest = digest.value();
        return info;
      }
    }
    return info;
  }
  // Keys by their folded relative path and values by their folded names, so
  // that neither the order of enumeration nor letter case changes the digest.
  std::vector<std::string> parts;
  // Every section at or below the key counts: the bytes add each key's own last name (the entry's
  // root key too) and all its values, summed through AddBytes.
  for (const RegSection& section : sections) {
    std::string rest;
    if (!RelativeTo(section.key, entry.key, &rest)) continue;
    info.bytes = AddBytes(info.bytes, 2 * Utf16Units(LastName(section.key)));
    std::vector<std::string> values;
    for (const RegValue& value : section.values) {
      info.bytes = AddBytes(info.bytes, ValueBytes(value));
      Digest one;
      one.Add(FoldAscii(value.name));
      one.AddNumber(value.type);
      one.Add(value.data);
      // Each value becomes its own digest in decimal text, so sorting the list makes the value
      // order irrelevant.
      values.push_back(std::to_string(one.value()));
    }
    std::sort(values.begin(), values.end());
    // The folded relative path, a NUL to separate it, then the sorted value digests each followed
    // by a comma; sorting the parts makes the section order irrelevant.
    std::string part = rest;
    part.push_back('\0');
    for (const std::string& v : values) part += v + ",";
    parts.push_back(std::move(part));
  }
  std::sort(parts.begin(), parts.end());
  Digest digest;
  for (const std::string& part : parts) digest.Add(part);
  // With no section at or below the key, the digest stays 0, meaning nothing to compare against.
  if (!parts.empty()) info.digest = digest.value();
  return info;
}

// The export goes into a scratch list, and `info` is written only on kOk.
RegStatus Registry::Measure(const RegEntry& entry, RegEntryInfo* info) {
  RegBackup sections;
  const RegStatus status = Export(entry, &sections);
  if (status != RegStatus::kOk) return status;
  *info = MeasureSections(sections, entry);
  return RegStatus::kOk;
}

RegStatus Registry::ExportUnchanged(const RegEntry& entry, RegBackup* backup) {
  RegBackup sections;
  const RegStatus status = Export(entry, &sections);
  if (status != RegStatus::kOk) return status;
  // A digest of 0 skips the check. On kChanged nothing is appended, so the backup never holds an
  // entry that will not be deleted.
  if (entry.digest != 0 && MeasureSections(sections, entry).digest != entry.digest) {
    return RegStatus::kChanged;
  }
  backup->insert(backup->end(), sections.begin(), sections.end());
  return RegStatus::kOk;
}

std::string RegistryLabelOf(const std::string& name) {
  std::string label;
  for (unsigned char c : name) {
    // Bytes 0x80 and above are kept so UTF-8 names survive; anything else outside 0-9, A-Z, a-z,
    // '-' and '.' becomes '_'.
    const bool keep = c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                      (c >= 'a' && c <= 'z') || c == '-' || c == '.';
    label.push_back(keep ? static_cast<char>(c) : '_');
  }
  while (!label.empty() && (label.front() == '.' || label.front() == '_')) label.erase(0, 1);
  return label.empty() ? "registry" : label;
}

}  // namespace qm
