// Wine's text hives read and written: value lines of every kind with Wine's
// escapes, key lines, the structure of blocks, and files that are not hives.
// The lines marked as Wine's own were taken from hives that Wine 8 wrote.
#include "platform/registry_hive.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qm::hive {
namespace {

std::string Utf16(const std::u16string& units) {
  std::string bytes;
  for (char16_t u : units) {
    bytes.push_back(static_cast<char>(u & 0xFF));
    bytes.push_back(static_cast<char>(u >> 8));
  }
  return bytes;
}

std::string Joined(const std::vector<std::string_view>& pieces) {
  std::string bytes;
  for (std::string_view piece : pieces) bytes += piece;
  return bytes;
}

// A string value's data: its UTF-16 units and the terminating NUL.
std::string Str(const std::u16string& units) { return Utf16(units + u'\0'); }

const std::string kHead = "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\Machine\n\n#arch=win64\n\n";

struct ValueCase {
  const char* line;  // as in the file, continuation lines included
  std::string name;
  uint32_t type;
  std::string data;
  bool wines;  // Wine writes exactly this line for the value
};

TEST(HiveTest, ValueLinesOfEveryKindAndEscape) {
  const ValueCase cases[] = {
      {"\"plain\"=\"text\"", "plain", kRegSz, Str(u"text"), true},
      {"@=\"default\"", "", kRegSz, Str(u"default"), true},
      {"\"empty\"=\"\"", "empty", kRegSz, Str(u""), true},
      {"\"back\\\\slash\"=\"a\\\\b\"", "back\\slash", kRegSz, Str(u"a\\b"), true},
      {"\"quo\\\"te\"=\"say \\\"hi\\\"\"", "quo\"te", kRegSz, Str(u"say \"hi\""), true},
      {"\"uni\"=\"\\x41f\\x440\\x4e2d\"", "uni", kRegSz, Str(u"Пр中"), true},
      // Four digits when a hex digit follows, so that it is not read as a fifth.
      {"\"sp\\x00e9c\"=\"\\x00e9a1\\xe9z\"", "spéc", kRegSz, Str(u"éa1éz"), true},
      {"\"x\"=\"x\\xy\"", "x", kRegSz, Str(u"xxy"), false},
      {"\"oct\"=\"\\101\\1012\"", "oct", kRegSz, Str(u"AA2"), false},
      {"\"c\\1tl\"=\"a\\1b\\0017c\\ed\"", "c\1tl", kRegSz, Str(u"a\1b\1" u"7c\x1b" u"d"), true},
      {"\"ctl\"=\"a\\tb\\nc\\r\"", "ctl", kRegSz, Str(u"a\tb\nc\r"), true},
      {"\"q\"=\"\\z\"", "q", kRegSz, Str(u"z"), false},
      {"\"pair\"=\"\\xd83d\\xde00\"", "pair", kRegSz, Str(u"\U0001F600"), true},
      {"\"raw\"=\"名前\"", "raw", kRegSz, Str(u"名前"), false},
      {"\"exp\"=str(2):\"%SystemRoot%\\\\x\"", "exp", kRegExpandSz, Str(u"%SystemRoot%\\x"), true},
      {"\"multi\"=str(7):\"one\\0two\\0\"", "multi", kRegMultiSz, Str(std::u16string(u"one\0two\0", 8)), true},
      {"\"nul\"=\"\\0001\"", "nul", kRegSz, Str(std::u16string(u"\0" u"1", 2)), true},
      {"\"dw\"=dword:12345678", "dw", kRegDword, std::string("\x78\x56\x34\x12", 4), true},
      {"\"short\"=dword:1f", "short", kRegDword, std::string("\x1f\0\0\0", 4), false},
      {"\"qw\"=hex(b):01,00,00,00,00,00,00,00", "qw", kRegQword, std::string("\1\0\0\0\0\0\0\0", 8), true},
      {"@=hex(ffff0007):03,00,00,00", "", 0xffff0007u, std::string("\3\0\0\0", 4), true},
      {"\"nostr\"=hex(1):61,00", "nostr", kRegSz, std::string("a\0", 2), true},
      {"\"none\"=hex(0):", "none", kRegNone, "", true},
      {"\"bin\"=hex:00,11,22,33,44,55,66,77,88,99,aa,bb,cc,dd,ee,ff,00,11,22,33,44,55,66,\\\n"
       "  77,88,99,aa,bb,cc,dd,ee,ff,00,11,22,33,44,55,66,77,88,99,aa,bb,cc,dd,ee,ff",
       "bin", kRegBinary,
       std::string("\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa\xbb\xcc\xdd\xee\xff", 16) +
           std::string("\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa\xbb\xcc\xdd\xee\xff", 16) +
           std::string("\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa\xbb\xcc\xdd\xee\xff", 16),
       true},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.line);
    for (bool crlf : {false, true}) {
      std::string file = kHead + "[Software\\\\K] 1797114153\n#time=1dd8a8748636986\n" + c.line + "\n";
      if (crlf) {
        std::string converted;
        for (char ch : file) converted += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
        file = converted;
      }
      Hive hive;
      ASSERT_EQ(hive.Load(file), RegStatus::kOk);
      const int key = hive.Find({"software", "K"});
      ASSERT_GT(key, 0);
      std::vector<ValueLine> values;
      ASSERT_EQ(hive.Values(key, &values), RegStatus::kOk);
      ASSERT_EQ(values.size(), 1u);
      EXPECT_EQ(values[0].value.name, c.name);
      EXPECT_EQ(values[0].value.type, c.type);
      EXPECT_EQ(values[0].value.data, c.data);
      EXPECT_EQ(values[0].end, file.size()) << "the value's bytes run to the end of its last line";
      if (c.wines) {
        EXPECT_EQ(file.substr(values[0].begin), FormatValueLine(values[0].value, crlf));
      }
    }
  }
}

TEST(HiveTest, KeyLinesWithEscapesBracketsAndNonAsciiNames) {
  struct KeyCase {
    const char* line;
    std::vector<std::string> path;
    bool wines;
  };
  const KeyCase cases[] = {
      {"[Software\\\\QmEsc\\\\brack\\]et\\[x] 1797114149", {"Software", "QmEsc", "brack]et[x"}, true},
      {"[Software\\\\QmEsc\\\\\\x41a\\x438\\x440] 1797114149", {"Software", "QmEsc", "Кир"}, true},
      {"[Software\\\\QmEsc\\\\tab\\tx] 1797114153", {"Software", "QmEsc", "tab\tx"}, true},
      {"[Software\\\\名前] 1797114153", {"Software", "名前"}, false},
      {"[Software\\\\Spaces and dots.exe] 1797114153", {"Software", "Spaces and dots.exe"}, true},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.line);
    Hive hive;
    ASSERT_EQ(hive.Load(kHead + c.line + "\n#time=1\n\"v\"=\"1\"\n"), RegStatus::kOk);
    const int key = hive.Find(c.path);
    ASSERT_GT(key, 0);
    EXPECT_EQ(hive.Name(key), c.path.back());
    std::string joined;
    for (const std::string& name : c.path) joined += (joined.empty() ? "" : "\\") + name;
    EXPECT_EQ(hive.Path(key), joined);
    if (c.wines) {
      const std::string line = FormatKeyLines(joined, 1797114153, false);
      EXPECT_EQ(line.substr(0, line.find(']') == std::string::npos ? 0 : line.find('\n')),
                std::string(c.line).substr(0, std::string(c.line).rfind(' ')) + " 1797114153");
    }
  }
}

TEST(HiveTest, KeysImpliedBySubkeysOptionLinesDuplicatesAndLetterCase) {
  const std::string file = kHead +
                           "[Software\\\\Classes\\\\Wow6432Node\\\\AppId] 1797114125\n"
                           "#time=1dd8a8737e64b50\n"
                           "#link\n"
                           "\"SymbolicLinkValue\"=hex(6):5c,00,52,00\n"
                           "\n"
                           "[Software\\\\Vendor\\\\App\\\\Empty] 1\n"
                           "#time=1\n"
                           "\n"
                           "[Software\\\\Vendor\\\\App\\\\Settings] 1\n"
                           "#time=1\n"
                           "#class=\"Shell\"\n"
                           ";; a comment\n"
                           "\"a\"=\"1\"\n"
                           "\n"
                           "[software\\\\VENDOR\\\\app\\\\settings] 2\n"
                           "\"b\"=\"2\"\n";
  Hive hive;
  ASSERT_EQ(hive.Load(file), RegStatus::kOk);
  const int vendor = hive.Find({"SOFTWARE", "vendor"});
  ASSERT_GT(vendor, 0);
  EXPECT_FALSE(hive.HasBlock(vendor)) << "a key of subkeys only has no block of its own";
  const int app = hive.Find({"Software", "Vendor", "App"});
  ASSERT_GT(app, 0);
  std::vector<std::string> names;
  for (int child : hive.Children(app)) names.push_back(hive.Name(child));
  EXPECT_EQ(names, (std::vector<std::string>{"Empty", "Settings"}));

  std::vector<ValueLine> values;
  ASSERT_EQ(hive.Values(hive.Find({"Software", "Vendor", "App", "Settings"}), &values), RegStatus::kOk);
  ASSERT_EQ(values.size(), 2u) << "both blocks of the key written twice";
  EXPECT_EQ(values[0].value.name, "a");
  EXPECT_EQ(values[1].value.name, "b");
  ASSERT_EQ(hive.Values(hive.Find({"Software", "Vendor", "App", "Empty"}), &values), RegStatus::kOk);
  EXPECT_TRUE(values.empty());
  ASSERT_EQ(hive.Values(hive.Find({"Software", "Classes", "Wow6432Node", "AppId"}), &values),
            RegStatus::kOk);
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].value.type, kRegLink);
  EXPECT_EQ(hive.Find({"Software", "Vendor", "Missing"}), -1);

  const auto ranges = hive.TreeRanges(app);
  ASSERT_EQ(ranges.size(), 3u);
  EXPECT_EQ(file.substr(ranges[0].first, 8), "[Softwar");
  EXPECT_EQ(ranges.back().second, file.size());
  EXPECT_EQ(Joined(hive.Apply(Edit{})), file) << "an unchanged file is written back byte for byte";
}

TEST(HiveTest, FilesThatAreNotWholeHivesSayWhy) {
  const std::string key = "[Software\\\\A] 1\n#time=1\n";
  const struct {
    std::string file;
    RegStatus status;
  } cases[] = {
      {"", RegStatus::kNotWineHive},
      {"REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n", RegStatus::kNotWineHive},
      {"WINE REGISTRY Version 20\n", RegStatus::kNotWineHive},
      {kHead + "[Software\\\\A 1\n", RegStatus::kNotWineHive},
      {kHead + key + "\"v\"=\"cut", RegStatus::kTruncated},
      {kHead + key + "\"v\"=hex:00,11,\\\n", RegStatus::kTruncated},
      {kHead + key + "\"v\"=\"\xff\xfe\"\n", RegStatus::kInvalidUtf8},
      {kHead + key + "\"v\"=\"\xed\xa0\x80\"\n", RegStatus::kInvalidUtf8},
      {kHead + key + "\"v\"=\"ok\"\n", RegStatus::kOk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Hive hive;
    EXPECT_EQ(hive.Load(c.file), c.status);
    if (c.status != RegStatus::kOk) {
      EXPECT_EQ(hive.Find({"Software"}), -1);
    }
  }

  // A block with a line Wine could not read: the hive loads, that key's
  // values do not.
  for (const char* line : {"garbage", "\"v\"=\"unclosed", "\"v\"=dword:123456789", "\"v\"=hex:0g",
                           "\"v\"=str(x):\"a\"", "\"v\"=\"a\"b"}) {
    SCOPED_TRACE(line);
    Hive hive;
    ASSERT_EQ(hive.Load(kHead + key + line + "\n"), RegStatus::kOk);
    std::vector<ValueLine> values;
    EXPECT_EQ(hive.Values(hive.Find({"Software", "A"}), &values), RegStatus::kNotWineHive);
  }
}

TEST(HiveTest, EditsTakeOutAndPutInWholeLinesOnly) {
  const std::string file = kHead + "[A] 1\n\"x\"=\"1\"\n\"y\"=\"2\"\n\n[B] 1\n\"z\"=\"3\"\n";
  Hive hive;
  ASSERT_EQ(hive.Load(file), RegStatus::kOk);
  std::vector<ValueLine> values;
  ASSERT_EQ(hive.Values(hive.Find({"A"}), &values), RegStatus::kOk);
  Edit edit;
  edit.removals.push_back({values[0].begin, values[0].end});
  edit.removals.push_back({values[0].begin, values[1].end});  // overlapping counts once
  edit.insertions.push_back({hive.ValueInsertionPoint(hive.Find({"B"})), "\"w\"=\"4\"\n"});
  edit.insertions.push_back({hive.ValueInsertionPoint(hive.Find({"A"})), "\"n\"=\"0\"\n"});
  EXPECT_EQ(Joined(hive.Apply(edit)), kHead + "[A] 1\n\"n\"=\"0\"\n\n[B] 1\n\"z\"=\"3\"\n\"w\"=\"4\"\n");
}

}  // namespace
}  // namespace qm::hive
