// Reading and editing Wine's text hives. Loading makes one pass over the file
// that looks only at key lines; value lines are read when a key is asked for.
#include "platform/registry_hive.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/text.h"

namespace qm::hive {
namespace {

// Loading accepts the file only when it starts with these exact bytes, followed by a line break or
// by the end of the data.
constexpr std::string_view kHeader = "WINE REGISTRY Version 2";

// Folds ASCII letters only; bytes of UTF-8 sequences pass unchanged, so names differing only in
// non-ASCII case stay distinct.
char FoldChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldChar(a[i]) != FoldChar(b[i])) return false;
  }
  return true;
}

// Compares folded bytes as unsigned, so names with bytes at or above 0x80 sort after all ASCII
// names; Children uses it for a stable, case-blind order.
bool LessFold(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(FoldChar(x)) < static_cast<unsigned char>(FoldChar(y));
  });
}

// The parent index is mixed into the seed, so equal names under different parents hash apart in
// the one shared table. Each byte is folded first, so names differing only in ASCII case hash
// alike and Child can confirm them with EqualFold.
uint64_t HashName(int parent, std::string_view name) {
  uint64_t h = 0xcbf29ce484222325ULL ^ static_cast<uint64_t>(parent) * 0x9E3779B97F4A7C15ULL;
  for (char c : name) {
    h ^= static_cast<unsigned char>(FoldChar(c));
    h *= 0x100000001b3ULL;
  }
  return h ^ (h >> 29);
}

// Gives -1 for any character that is not a hex digit; callers test for a negative result instead
// of checking ranges themselves.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsOctal(char16_t c) { return c >= '0' && c <= '7'; }
bool IsHexUnit(char16_t c) { return c < 128 && HexValue(static_cast<char>(c)) >= 0; }

// Wine escapes every character above ASCII, so a hive is nearly all ASCII:
// eight bytes at a time are stepped over until one is not.
bool ValidUtf8(std::string_view bytes) {
  // A 64-bit word with any of these bits set holds at least one byte at or above 0x80.
  constexpr uint64_t kHighBits = 0x8080808080808080ULL;
  for (size_t at = 0; at < bytes.size();) {
    if (at + 8 <= bytes.size()) {
      uint64_t word;
      // Copying into a local word avoids an unaligned read of the string's bytes.
      std::memcpy(&word, bytes.data() + at, 8);
      if ((word & kHighBits) == 0) {
        at += 8;
        continue;
      }
    }
    const int length = text::CharLength(bytes, at);
    // A byte at or above 0x80 that does not start a multi-byte character of a known length is
    // rejected; ASCII bytes give length 1 and pass.
    if (length == 1 && static_cast<unsigned char>(bytes[at]) >= 0x80) return false;
    at += length;
  }
  return true;
}

// The end of the quoted or bracketed text that starts after its opening
// character at `at`: the index of the first `close` not escaped; npos when
// the line ends first.
size_t ClosingIndex(std::string_view line, size_t at, char close) {
  // A backslash skips the character after it, so an escaped close character such as \" or \] does
  // not end the text.
  for (; at < line.size(); ++at) {
    if (line[at] == '\\') {
      ++at;
    } else if (line[at] == close) {
      return at;
    }
  }
  return std::string_view::npos;
}

// Each unit becomes two bytes, low byte first, which is the UTF-16LE layout FromUtf16Le reads and
// string values store.
std::string UnitsToBytes(const std::u16string& units) {
  std::string bytes;
  bytes.reserve(units.size() * 2);
  for (char16_t u : units) {
    bytes.push_back(static_cast<char>(u & 0xFF));
    bytes.push_back(static_cast<char>(u >> 8));
  }
  return bytes;
}

// Lone surrogates, which a name may hold but UTF-8 cannot, become U+FFFD.
std::string UnitsToUtf8(std::u16string units) {
  std::string text;
  if (FromUtf16Le(UnitsToBytes(units), &text)) return text;
  // Paired surrogates are stepped over together so only unpaired halves are replaced; the second
  // conversion then has nothing it could refuse.
  for (size_t i = 0; i < units.size(); ++i) {
    const bool high = units[i] >= 0xD800 && units[i] <= 0xDBFF;
    if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      ++i;
    } else if (units[i] >= 0xD800 && units[i] <= 0xDFFF) {
      units[i] = 0xFFFD;
    }
  }
  FromUtf16Le(UnitsToBytes(units), &text);
  return text;
}

// Rebuilds units from ToUtf16Le's little-endian byte pairs; an odd trailing byte, if any, is
// dropped by the halving.
std::u16string Utf8ToUnits(const std::string& text) {
  const std::string bytes = ToUtf16Le(text);
  std::u16string units(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
  }
  return units;
}

// A name from its escaped form; plain text (the common case) as it stands.
bool DecodeName(std::string_view raw, std::string* name) {
  // Without a backslash nothing can be escaped, so the raw bytes are already the UTF-8 name and
  // the UTF-16 round trip is skipped.
  if (raw.find('\\') == std::string_view::npos) {
    name->assign(raw);
    return true;
  }
  std::u16string units;
  if (!Unescape(raw, &units)) return false;
  *name = UnitsToUtf8(units);
  return true;
}

// Each byte must be exactly two hex digits, with spaces or tabs around it and commas between. For
// example "01, ff" gives 0x01 0xff, while "1,2" fails because ',' is not a digit. An empty list
// and a trailing comma both succeed; bytes are appended to `data`.
bool ParseHexBytes(std::string_view list, std::string* data) {
  size_t at = 0;
  while (at < list.size()) {
    while (at < list.size() && (list[at] == ' ' || list[at] == '\t')) ++at;
    if (at >= list.size()) break;
    if (at + 1 >= list.size()) return false;
    const int high = HexValue(list[at]), low = HexValue(list[at + 1]);
    if (high < 0 || low < 0) return false;
    data->push_back(static_cast<char>(high << 4 | low));
    at += 2;
    while (at < list.size() && (list[at] == ' ' || list[at] == '\t')) ++at;
    if (at < list.size()) {
      if (list[at] != ',') return false;
      ++at;
    }
  }
  return true;
}

// The line starting at `at`, without its line break; `next` the start of the
// line after it.
std::string_view LineAt(std::string_view bytes, size_t at, size_t limit, size_t* next) {
  // The search stops at `limit`, so a line never reaches past the end of its block; the last line
  // without a break ends at `limit`, and `next` equals `limit`.
  const void* found = std::memchr(bytes.data() + at, '\n', limit - at);
  size_t end = found ? static_cast<size_t>(static_cast<const char*>(found) - bytes.data()) : limit;
  *next = found ? end + 1 : limit;
  if (end > at && bytes[end - 1] == '\r') --end;
  return bytes.substr(at, end - at);
}

// One value line (and its continuation lines) at `at`; false when it is not
// one Wine could read.
bool ParseValue(std::string_view bytes, size_t at, size_t limit, ValueLine* out) {
  size_t next;
  std::string_view line = LineAt(bytes, at, limit, &next);
  RegValue& value = out->value;
  size_t pos;
  // The default value's name is left empty, which FormatValueLine writes back as "@=".
  if (line[0] == '@') {
    pos = 1;
  } else {
    const size_t close = ClosingIndex(line, 1, '"');
    if (close == std::string_view::npos || !DecodeName(line.substr(1, close - 1), &value.name)) {
      return false;
    }
    pos = close + 1;
  }
  if (pos >= line.size() || line[pos] != '=') return false;
  std::string_view data = line.substr(pos + 1);
  uint32_t stringType = kRegSz;
  if (data.rfind("str(", 0) == 0) {
    const size_t close = data.find("):");
    // close == 4 means "str()" with no digits; close above 12 means more than eight hex digits,
    // which would not fit the 32-bit type.
    if (close == std::string_view::npos || close == 4 || close > 12) return false;
    stringType = 0;
    for (size_t i = 4; i < close; ++i) {
      const int d = HexValue(data[i]);
      if (d < 0) return false;
      stringType = stringType << 4 | static_cast<uint32_t>(d);
    }
    data = data.substr(close + 2);
    if (data.empty() || data[0] != '"') return false;
  }
  if (!data.empty() && data[0] == '"') {
    const size_t close = ClosingIndex(data, 1, '"');
    // The closing quote must be the last character of the line, so text after the string makes the
    // line unreadable.
    if (close == std::string_view::npos || close + 1 != data.size()) return false;
    std::u16string units;
    if (!Unescape(data.substr(1, close - 1), &units)) return false;
    // Stored data carries a terminating NUL unit; FormatValueLine looks for that pair of zero
    // bytes to write the value back as a string.
    units.push_back(u'\0');
    value.type = stringType;
    value.data = UnitsToBytes(units);
  } else if (data.rfind("dword:", 0) == 0) {
    const std::string_view digits = data.substr(6);
    // One to eight hex digits; for example "dword:1f" gives 31, stored by RegDwordValue under the
    // name already parsed.
    if (digits.empty() || digits.size() > 8) return false;
    uint32_t n = 0;
    for (char c : digits) {
      const int d = HexValue(c);
      if (d < 0) return false;
      n = n << 4 | static_cast<uint32_t>(d);
    }
    value = RegDwordValue(value.name, n);
  } else {
    size_t listStart;
    if (data.rfind("hex:", 0) == 0) {
      value.type = kRegBinary;
      listStart = 4;
    } else if (data.rfind("hex(", 0) == 0) {
      const size_t close = data.find("):");
      // The same one-to-eight-digit rule as str(N): bounds the type number.
      if (close == std::string_view::npos || close == 4 || close > 12) return false;
      value.type = 0;
      for (size_t i = 4; i < close; ++i) {
        const int d = HexValue(data[i]);
        if (d < 0) return false;
        value.type = value.type << 4 | static_cast<uint32_t>(d);
      }
      listStart = close + 2;
    } else {
      return false;
    }
    std::string_view list = data.substr(listStart);
    while (true) {
      // A trailing backslash continues the byte list on the next line; it is cut off before
      // parsing so it is not read as a digit.
      const bool more = !list.empty() && list.back() == '\\';
      if (!ParseHexBytes(more ? list.substr(0, list.size() - 1) : list, &value.data)) return false;
      if (!more) break;
      // A continuation with no line left in the block means the value is cut short.
      if (next >= limit) return false;
      list = LineAt(bytes, next, limit, &next);
    }
  }
  // `end` is the start of the line after the last line consumed, so Values resumes there and an
  // edit removing [begin, end) takes the continuation lines too.
  out->begin = at;
  out->end = next;
  return true;
}

std::string FileTimeHex(int64_t unixSeconds) {
  char buffer[32];
  // Worked example: unixSeconds 0 gives 116444736000000000 ticks, written as 19db1ded53e8000 with
  // no leading zeros.
  const uint64_t ticks = (static_cast<uint64_t>(unixSeconds) + 11644473600ULL) * 10000000ULL;
  std::snprintf(buffer, sizeof buffer, "%llx", static_cast<unsigned long long>(ticks));
  return buffer;
}

}  // namespace

bool Unescape(std::string_view raw, std::u16string* units) {
  units->clear();
  units->reserve(raw.size());
  // Decodes left to right: non-ASCII UTF-8 becomes one or two units, plain ASCII passes through,
  // and each backslash starts one escape.
  for (size_t at = 0; at < raw.size();) {
    const unsigned char c = static_cast<unsigned char>(raw[at]);
    // A byte at or above 0x80 is the lead byte of a UTF-8 character.
    if (c >= 0x80) {
      const int length = text::CharLength(raw, at);
      if (length == 1) return false;
      char32_t code = text::CodePointAt(raw, at);
      at += static_cast<size_t>(length);
      // Code points past the BMP become a surrogate pair; for example U+1F600 gives 0xD83D then
      // 0xDE00.
      if (code >= 0x10000) {
        code -= 0x10000;
        units->push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
        units->push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
      } else {
        units->push_back(static_cast<char16_t>(code));
      }
      continue;
    }
    ++at;
    // A backslash at the very end of `raw` has nothing to escape and is kept as a literal
    // backslash.
    if (c != '\\' || at >= raw.size()) {
      units->push_back(c);
      continue;
    }
    const char e = raw[at];
    if (e == 'x') {
      ++at;
      unsigned unit = 0;
      int digits = 0;
      for (; digits < 4 && at < raw.size() && HexValue(raw[at]) >= 0; ++digits, ++at) {
        unit = unit << 4 | static_cast<unsigned>(HexValue(raw[at]));
      }
      // Up to four hex digits are read greedily, which is why Escape pads to four when a hex digit
      // follows.
      units->push_back(digits == 0 ? u'x' : static_cast<char16_t>(unit));
      continue;
    }
    // The octal digits start at the escape letter itself, since `at` has not moved past it; at
    // most three digits, so "\0001" is NUL then '1'.
    if (e >= '0' && e <= '7') {
      unsigned unit = 0;
      for (int digits = 0; digits < 3 && at < raw.size() && raw[at] >= '0' && raw[at] <= '7';
           ++digits, ++at) {
        unit = unit << 3 | static_cast<unsigned>(raw[at] - '0');
      }
      units->push_back(static_cast<char16_t>(unit));
      continue;
    }
    static constexpr struct {
      char letter;
      char16_t unit;
    } kEscapes[] = {{'a', 7}, {'b', 8}, {'e', 27}, {'f', 12}, {'n', 10}, {'r', 13}, {'t', 9}, {'v', 11}};
    char16_t unit = static_cast<unsigned char>(e);
    for (const auto& known : kEscapes) {
      if (known.letter == e) unit = known.unit;
    }
    // For a non-ASCII byte after a backslash the backslash is dropped and `at` is not advanced, so
    // the next round decodes the whole UTF-8 character.
    if (static_cast<unsigned char>(e) >= 0x80) continue;  // the character itself, read next round
    units->push_back(unit);
    ++at;
  }
  return true;
}

// Each unit is written in the shortest form that Unescape reads back as that same unit.
std::string Escape(std::u16string_view units, std::string_view special) {
  std::string out;
  out.reserve(units.size() + 8);
  char buffer[16];
  for (size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    const char16_t next = i + 1 < units.size() ? units[i + 1] : u'\0';
    const bool hasNext = i + 1 < units.size();
    if (u == '\\') {
      out += "\\\\";
    } else if (u < 128 && u >= 32 && special.find(static_cast<char>(u)) != std::string_view::npos) {
      out.push_back('\\');
      out.push_back(static_cast<char>(u));
    } else if (u > 127) {
      // Unescape reads up to four hex digits, so a following hex digit would be swallowed: é then
      // 'b' must be written "\x00e9b", since "\xe9b" would read as 0xe9b.
      std::snprintf(buffer, sizeof buffer, hasNext && IsHexUnit(next) ? "\\x%04x" : "\\x%x",
                    static_cast<unsigned>(u));
      out += buffer;
    } else if (u < 32) {
      // Indexed by the control unit: a letter gives its C escape, '.' means none, and octal is
      // written instead.
      static constexpr char kLetters[] = "0......abtnvfr.............e....";
      // NUL followed by an octal digit cannot be "\0", which would absorb that digit; it falls
      // through to the three-digit octal form "\000".
      if (kLetters[u] != '.' && !(u == 0 && hasNext && IsOctal(next))) {
        out.push_back('\\');
        out.push_back(kLetters[u]);
      } else {
        // Three digits when an octal digit follows, for the same reason as the four-digit hex
        // form.
        std::snprintf(buffer, sizeof buffer, hasNext && IsOctal(next) ? "\\%03o" : "\\%o",
                      static_cast<unsigned>(u));
        out += buffer;
      }
    } else {
      out.push_back(static_cast<char>(u));
    }
  }
  return out;
}

std::string FormatValueLine(const RegValue& value, bool crlf) {
  const std::string lineBreak = crlf ? "\r\n" : "\n";
  // Escape doubles each backslash, so a name is written as Wine expects it; only the quote is
  // special inside a quoted name.
  std::string line = value.name.empty() ? "@=" : "\"" + Escape(Utf8ToUnits(value.name), "\"") + "\"=";
  char buffer[32];
  const bool stringType =
      value.type == kRegSz || value.type == kRegExpandSz || value.type == kRegMultiSz;
  const size_t units = value.data.size() / 2;
  // String types are written as text only when the data is whole UTF-16 units ending in a NUL
  // unit; other data of those types falls through to hex(N):.
  if (stringType && value.data.size() >= 2 && value.data.size() % 2 == 0 &&
      value.data[value.data.size() - 1] == 0 && value.data[value.data.size() - 2] == 0) {
    // The terminating NUL unit is left out of the text, since ParseValue adds it back.
    std::u16string text(units - 1, u'\0');
    for (size_t i = 0; i + 1 < units; ++i) {
      text[i] = static_cast<char16_t>(static_cast<unsigned char>(value.data[2 * i]) |
                                      static_cast<unsigned char>(value.data[2 * i + 1]) << 8);
    }
    if (value.type != kRegSz) {
      std::snprintf(buffer, sizeof buffer, "str(%x):", static_cast<unsigned>(value.type));
      line += buffer;
    }
    return line + "\"" + Escape(text, "\"") + "\"" + lineBreak;
  }
  // Data is little-endian; bytes 01 00 00 00 give "dword:00000001". A DWORD of another size is
  // written as hex.
  if (value.type == kRegDword && value.data.size() == 4) {
    uint32_t n = 0;
    for (int i = 3; i >= 0; --i) n = n << 8 | static_cast<unsigned char>(value.data[i]);
    std::snprintf(buffer, sizeof buffer, "dword:%08x", static_cast<unsigned>(n));
    return line + buffer + lineBreak;
  }
  if (value.type == kRegBinary) {
    line += "hex:";
  } else {
    std::snprintf(buffer, sizeof buffer, "hex(%x):", static_cast<unsigned>(value.type));
    line += buffer;
  }
  // A line is broken after the comma that takes it past 76 characters.
  size_t column = line.size();
  for (size_t i = 0; i < value.data.size(); ++i) {
    std::snprintf(buffer, sizeof buffer, "%02x", static_cast<unsigned char>(value.data[i]));
    line += buffer;
    column += 2;
    if (i + 1 == value.data.size()) break;
    line.push_back(',');
    // The column counts the comma, so a line is broken only once it passes 76 characters; the
    // continuation line starts with two spaces, hence column 2.
    if (++column > 76) {
      line += "\\" + lineBreak + "  ";
      column = 2;
    }
  }
  return line + lineBreak;
}

std::string FormatKeyLines(const std::string& path, int64_t unixSeconds, bool crlf) {
  const std::string lineBreak = crlf ? "\r\n" : "\n";
  // Escape doubles each backslash in the path, which produces the "\\" separators the key line
  // uses, and escapes '[' and ']' so ClosingIndex finds the real end.
  return "[" + Escape(Utf8ToUnits(path), "[]") + "] " + std::to_string(unixSeconds) + lineBreak +
         "#time=" + FileTimeHex(unixSeconds) + lineBreak;
}

RegStatus Hive::Load(std::string_view bytes) {
  // The copy is a char array released with delete[], kept alive by the shared pointer the second
  // Load stores.
  std::shared_ptr<char> copy(new char[bytes.size()], std::default_delete<char[]>());
  // An empty view may have no data pointer at all, which memcpy must not get.
  if (!bytes.empty()) std::memcpy(copy.get(), bytes.data(), bytes.size());
  return Load(std::move(copy), bytes.size());
}

RegStatus Hive::Load(std::shared_ptr<const char> storage, size_t size) {
  // All state is cleared before any check, so every failure below leaves an empty hive.
  nodes_.clear();
  blocks_.clear();
  table_.clear();
  tableHash_.clear();
  tableUsed_ = 0;
  storage_.reset();
  bytes_ = {};
  const std::string_view bytes(storage.get(), size);
  if (bytes.size() < kHeader.size() || bytes.compare(0, kHeader.size(), kHeader) != 0) {
    return RegStatus::kNotWineHive;
  }
  const size_t after = kHeader.size();
  // A header followed by anything other than a line break, such as "Version 20", is a different
  // first line.
  if (after < bytes.size() && bytes[after] != '\n' && bytes[after] != '\r') {
    return RegStatus::kNotWineHive;
  }
  // The first line's ending decides crlf_, which FormatValueLine and FormatKeyLines follow for new
  // lines.
  crlf_ = after + 1 < bytes.size() && bytes[after] == '\r' && bytes[after + 1] == '\n';
  // The header check above guarantees a non-empty view, so back() is valid here.
  if (bytes.back() != '\n') return RegStatus::kTruncated;
  // A file that ends inside a continued value line was cut short.
  size_t lastLine = bytes.size() - 1;
  if (lastLine > 0 && bytes[lastLine - 1] == '\r') --lastLine;
  // The last line ends in a backslash; that is a value cut off before its continuation unless the
  // line is a key line.
  if (lastLine > 0 && bytes[lastLine - 1] == '\\') {
    size_t start = bytes.rfind('\n', lastLine - 1);
    start = start == std::string::npos ? 0 : start + 1;
    if (bytes[start] != '[') return RegStatus::kTruncated;
  }
  if (!ValidUtf8(bytes)) return RegStatus::kInvalidUtf8;
  storage_ = std::move(storage);
  bytes_ = bytes;
  // Room for a block per 128 bytes, more than most hives hold, so that the
  // index of a large hive is not copied over and over while it grows.
  blocks_.reserve(size / 128);
  // Node 0, added next, is the root (kRoot); real keys follow it.
  nodes_.reserve(size / 256);
  nodes_.push_back(Node{});
  // The table size must stay a power of two so that masking can replace modulo in Child and
  // AddChild.
  table_.assign(1024, -1);
  tableHash_.assign(1024, 0);
  if (!Index()) {
    // Loading an empty view fails the header check and so clears all that Index built.
    Load(std::string_view());
    return RegStatus::kNotWineHive;
  }
  return RegStatus::kOk;
}

int Hive::Child(int parent, std::string_view name) const {
  const size_t mask = table_.size() - 1;
  const uint64_t hash = HashName(parent, name);
  // Linear probing; AddChild keeps the table at most half full, so an empty slot always ends a
  // miss.
  for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const int node = table_[slot];
    if (node < 0) return -1;
    if (tableHash_[slot] == hash && nodes_[node].parent == parent &&
        EqualFold(nodes_[node].name, name)) {
      return node;
    }
  }
}

int Hive::AddChild(int parent, std::string name) {
  // Grows before the count would pass half the slots, doubling and re-inserting by stored hash so
  // no name is hashed again.
  if (2 * (tableUsed_ + 1) > table_.size()) {
    std::vector<int> oldTable = std::move(table_);
    std::vector<uint64_t> oldHash = std::move(tableHash_);
    table_.assign(oldTable.size() * 2, -1);
    tableHash_.assign(oldTable.size() * 2, 0);
    const size_t mask = table_.size() - 1;
    for (size_t i = 0; i < oldTable.size(); ++i) {
      if (oldTable[i] < 0) continue;
      size_t slot = oldHash[i] & mask;
      while (table_[slot] >= 0) slot = (slot + 1) & mask;
      table_[slot] = oldTable[i];
      tableHash_[slot] = oldHash[i];
    }
  }
  const uint64_t hash = HashName(parent, name);
  const size_t mask = table_.size() - 1;
  size_t slot = hash & mask;
  while (table_[slot] >= 0) slot = (slot + 1) & mask;
  const int node = static_cast<int>(nodes_.size());
  table_[slot] = node;
  tableHash_[slot] = hash;
  ++tableUsed_;
  Node added;
  added.name = std::move(name);
  added.parent = parent;
  // The new child is put at the head of the parent's sibling list, so the list runs newest first;
  // Children sorts it.
  added.nextSibling = nodes_[parent].firstChild;
  nodes_.push_back(std::move(added));
  nodes_[parent].firstChild = node;
  return node;
}

// One pass over the key lines. Consecutive blocks mostly share all but their
// last path components, so the components that the previous key line spelled
// with the same bytes are not looked up again.
bool Hive::Index() {
  struct Component {
    // Offset just past the component's last byte, where a "\\" separator or the path's end
    // follows.
    size_t end;  // in the raw path
    int node;
  };
  std::vector<Component> previous;
  std::string_view previousPath;
  const char* const data = bytes_.data();
  const size_t size = bytes_.size();
  size_t at = kHeader.size();
  while (true) {
    const void* found = std::memchr(data + at, '[', size - at);
    if (!found) break;
    const size_t open = static_cast<size_t>(static_cast<const char*>(found) - data);
    at = open + 1;
    if (open > 0 && data[open - 1] != '\n') continue;  // not at a line start
    size_t next;
    const std::string_view line = LineAt(bytes_, open, size, &next);
    // A key line without an unescaped closing bracket makes the whole load fail.
    const size_t close = ClosingIndex(line, 1, ']');
    if (close == std::string_view::npos) return false;
    const std::string_view path = line.substr(1, close - 1);

    // Components shared with the previous key line, byte for byte.
    size_t common = 0;
    const size_t limit = std::min(path.size(), previousPath.size());
    while (common < limit && path[common] == previousPath[common]) ++common;
    auto boundary = [](std::string_view p, size_t x) {
      // An offset counts as a component end only at the path's end or before a "\\" pair;
      // otherwise "Foo" would be shared with "Foobar".
      return x == p.size() || (x + 1 < p.size() && p[x] == '\\' && p[x + 1] == '\\');
    };
    size_t kept = 0;
    // Example: previous "A\\B\\C" and current "A\\B\\D" share 6 bytes; A ends at 1, B at 4, C at
    // 7. A and B are kept, and parsing resumes at 6 under B's node.
    while (kept < previous.size() && previous[kept].end <= common &&
           boundary(path, previous[kept].end) && boundary(previousPath, previous[kept].end)) {
      ++kept;
    }
    previous.resize(kept);
    int node = kept == 0 ? kRoot : previous.back().node;
    size_t start = kept == 0 ? 0 : previous.back().end + 2;
    // The rest, split at unescaped "\\" pairs.
    while (start < path.size()) {
      size_t end = start;
      while (end < path.size() && !(path[end] == '\\' && end + 1 < path.size() && path[end + 1] == '\\')) {
        // A single backslash escapes the character after it, so both bytes stay in the component
        // and an escaped character is never taken for a separator.
        end += path[end] == '\\' ? 2 : 1;
      }
      end = std::min(end, path.size());
      // Empty components, such as from a leading or repeated separator, add no node.
      if (end > start) {
        std::string name;
        if (!DecodeName(path.substr(start, end - start), &name)) return false;
        const int child = Child(node, name);
        node = child >= 0 ? child : AddChild(node, std::move(name));
        previous.push_back(Component{end, node});
      }
      start = end + 2;
    }
    previousPath = path;
    if (node == kRoot) continue;  // "[]": nothing to index

    Block block;
    block.begin = open;
    block.bodyBegin = next;
    const int index = static_cast<int>(blocks_.size());
    // Each block runs up to the next indexed key line, so comment and blank lines before it belong
    // to the block above.
    if (!blocks_.empty()) blocks_.back().end = open;
    if (nodes_[node].firstBlock < 0) {
      nodes_[node].firstBlock = index;
    } else {
      // A key met again later is chained from its last block, keeping its blocks in file order for
      // Values.
      blocks_[nodes_[node].lastBlock].nextOfSameKey = index;
    }
    nodes_[node].lastBlock = index;
    blocks_.push_back(block);
    // Scanning resumes after the key line, so brackets inside that line are not taken for keys.
    at = next;
  }
  if (!blocks_.empty()) blocks_.back().end = size;
  return true;
}

int Hive::Find(const std::vector<std::string>& components) const {
  // Before a successful Load there is no root, so every lookup misses.
  if (nodes_.empty()) return -1;
  int node = kRoot;
  for (const std::string& name : components) {
    node = Child(node, name);
    if (node < 0) return -1;
  }
  return node;
}

std::vector<int> Hive::Children(int node) const {
  std::vector<int> children;
  for (int child = nodes_[node].firstChild; child >= 0; child = nodes_[child].nextSibling) {
    children.push_back(child);
  }
  std::sort(children.begin(), children.end(),
            [this](int a, int b) { return LessFold(nodes_[a].name, nodes_[b].name); });
  return children;
}

std::string Hive::Path(int node) const {
  std::string path;
  // Stops at the root, which has no name; names are joined unescaped with a single backslash.
  for (; node > kRoot; node = nodes_[node].parent) {
    path = path.empty() ? nodes_[node].name : nodes_[node].name + "\\" + path;
  }
  return path;
}

RegStatus Hive::Values(int node, std::vector<ValueLine>* values) const {
  values->clear();
  for (int b = nodes_[node].firstBlock; b >= 0; b = blocks_[b].nextOfSameKey) {
    const Block& block = blocks_[b];
    size_t at = block.bodyBegin;
    while (at < block.end) {
      size_t next;
      const std::string_view line = LineAt(bytes_, at, block.end, &next);
      // Blank, "#" option and ";" comment lines carry no value.
      if (line.empty() || line[0] == '#' || line[0] == ';') {
        at = next;
        continue;
      }
      // Checking the first character here keeps ParseValue from being given an empty line.
      if (line[0] != '"' && line[0] != '@') return RegStatus::kNotWineHive;
      ValueLine value;
      if (!ParseValue(bytes_, at, block.end, &value)) return RegStatus::kNotWineHive;
      // Jumps past continuation lines so they are not read as lines of their own.
      at = value.end;
      values->push_back(std::move(value));
    }
  }
  return RegStatus::kOk;
}

std::vector<std::pair<size_t, size_t>> Hive::TreeRanges(int node) const {
  std::vector<std::pair<size_t, size_t>> ranges;
  // Depth-first walk with an explicit stack; sorting afterwards gives the ranges in file order.
  std::vector<int> pending{node};
  while (!pending.empty()) {
    const int n = pending.back();
    pending.pop_back();
    for (int b = nodes_[n].firstBlock; b >= 0; b = blocks_[b].nextOfSameKey) {
      ranges.emplace_back(blocks_[b].begin, blocks_[b].end);
    }
    for (int child = nodes_[n].firstChild; child >= 0; child = nodes_[child].nextSibling) {
      pending.push_back(child);
    }
  }
  std::sort(ranges.begin(), ranges.end());
  return ranges;
}

size_t Hive::InsertionPoint(int node) const {
  if (node == kRoot) return bytes_.size();
  const auto ranges = TreeRanges(node);
  size_t end = 0;
  for (const auto& range : ranges) end = std::max(end, range.second);
  // Block ends run up to the next key line, so inserting at the largest end puts the new block
  // after the tree's last lines.
  return ranges.empty() ? bytes_.size() : end;
}

size_t Hive::ValueInsertionPoint(int node) const {
  const int b = nodes_[node].lastBlock;
  if (b < 0) return std::string::npos;
  // After the last line that is not blank.
  size_t end = blocks_[b].end;
  while (end > blocks_[b].bodyBegin) {
    // `end` sits just after a line break, so searching from end - 2 finds the break before the
    // last line; with CRLF, end - 2 is that line's '\r'.
    size_t lineStart = bytes_.rfind('\n', end - 2);
    lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
    const std::string_view line = bytes_.substr(lineStart, end - lineStart);
    // A line holding only line-break bytes counts as blank and is stepped back over, so new values
    // follow the last real line.
    if (line.find_first_not_of("\r\n") != std::string_view::npos) break;
    end = lineStart;
  }
  return end;
}

std::vector<std::string_view> Hive::Apply(const Edit& edit) const {
  auto removals = edit.removals;
  std::sort(removals.begin(), removals.end());
  std::vector<const std::pair<size_t, std::string>*> insertions;
  for (const auto& insertion : edit.insertions) insertions.push_back(&insertion);
  // The stable sort keeps insertions at the same offset in the edit's order.
  std::stable_sort(insertions.begin(), insertions.end(),
                   [](const auto* a, const auto* b) { return a->first < b->first; });
  std::vector<std::string_view> pieces;
  size_t at = 0, r = 0, i = 0;
  while (true) {
    // What is inserted here goes first, then a removal starting here.
    while (i < insertions.size() && insertions[i]->first <= at) pieces.push_back(insertions[i++]->second);
    if (r < removals.size() && removals[r].first <= at) {
      // The maximum makes overlapping or nested removals count once.
      at = std::max(at, removals[r].second);
      ++r;
      continue;
    }
    if (at >= bytes_.size()) break;
    size_t stop = bytes_.size();
    if (r < removals.size()) stop = std::min(stop, removals[r].first);
    if (i < insertions.size()) stop = std::min(stop, insertions[i]->first);
    // Pieces are views into the hive's bytes and into `edit`'s strings, so both must outlive the
    // result.
    pieces.push_back(bytes_.substr(at, stop - at));
    at = stop;
  }
  return pieces;
}

}  // namespace qm::hive
