// Backups in regedit's format: the bytes regedit writes, a round trip of every
// kind of value and name, and files a restore must refuse.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "support/temp_prefix.h"

namespace qm::testing {
namespace {

std::string Narrow(const std::string& utf16) {
  std::string text;
  EXPECT_TRUE(FromUtf16Le(utf16.substr(2), &text));
  return text;
}

RegValue Raw(const std::string& name, uint32_t type, const std::string& data) {
  RegValue value;
  value.name = name;
  value.type = type;
  value.data = data;
  return value;
}

TEST(RegFileTest, WritesWhatRegeditWrites) {
  std::string bytes;
  for (int i = 0; i < 48; ++i) bytes.push_back(static_cast<char>(0x11 * (i % 16)));
  const RegBackup backup = {
      RegSection{"HKCU\\Software\\QmEsc",
                 {RegStringValue("", kRegSz, "default"), RegStringValue("back\\slash", kRegSz, "a\\b"),
                  Raw("bin", kRegBinary, bytes), RegDwordValue("dw", 0x12345678),
                  RegStringValue("multi", kRegMultiSz, "one\ntwo"), RegStringValue("quo\"te", kRegSz, "say \"hi\""),
                  RegStringValue("uni", kRegSz, "Привет中文")}},
      RegSection{"HKEY_LOCAL_MACHINE\\Software\\brack]et[x", {}},
  };
  const std::string file = FormatRegFile(backup);
  ASSERT_EQ(file.substr(0, 2), "\xFF\xFE");
  // As Wine's regedit exported the same values.
  EXPECT_EQ(Narrow(file),
            "Windows Registry Editor Version 5.00\r\n"
            "\r\n"
            "[HKEY_CURRENT_USER\\Software\\QmEsc]\r\n"
            "@=\"default\"\r\n"
            "\"back\\\\slash\"=\"a\\\\b\"\r\n"
            "\"bin\"=hex:00,11,22,33,44,55,66,77,88,99,aa,bb,cc,dd,ee,ff,00,11,22,33,44,55,66,\\\r\n"
            "  77,88,99,aa,bb,cc,dd,ee,ff,00,11,22,33,44,55,66,77,88,99,aa,bb,cc,dd,ee,ff\r\n"
            "\"dw\"=dword:12345678\r\n"
            "\"multi\"=hex(7):6f,00,6e,00,65,00,00,00,74,00,77,00,6f,00,00,00,00,00\r\n"
            "\"quo\\\"te\"=\"say \\\"hi\\\"\"\r\n"
            "\"uni\"=\"Привет中文\"\r\n"
            "\r\n"
            "[HKEY_LOCAL_MACHINE\\Software\\brack]et[x]\r\n"
            "\r\n");
}

TEST(RegFileTest, EveryValueComesBackAsItWent) {
  const RegBackup backup = {
      RegSection{"HKEY_CURRENT_USER\\Software\\Round",
                 {RegStringValue("", kRegSz, ""), RegStringValue("line\r\nbreak\"[HKEY_LOCAL_MACHINE\\X]", kRegSz, "v"),
                  RegStringValue("text with\nline", kRegSz, "a\nb"),
                  Raw("unterminated", kRegSz, std::string("a\0b\0", 4)),
                  Raw("inner nul", kRegSz, std::string("a\0\0\0b\0\0\0", 8)),
                  RegStringValue("exp", kRegExpandSz, "%TEMP%\\x"), RegDwordValue("dw", 0xffffffffu),
                  Raw("short dword", kRegDword, "\1\2"), Raw("qw", kRegQword, std::string(8, '\x7f')),
                  Raw("odd type", 0xffff0007u, "\3"), Raw("empty bin", kRegBinary, ""),
                  Raw("none", kRegNone, std::string(100, '\0')),
                  RegStringValue("emoji \U0001F600", kRegSz, "\U0001F600")}},
      RegSection{"HKEY_CURRENT_USER\\Software\\Round\\Empty", {}},
  };
  RegBackup read;
  ASSERT_EQ(ParseRegFile(FormatRegFile(backup), &read), RegStatus::kOk);
  ASSERT_EQ(read.size(), backup.size());
  for (size_t s = 0; s < backup.size(); ++s) {
    EXPECT_EQ(read[s].key, backup[s].key);
    ASSERT_EQ(read[s].values.size(), backup[s].values.size());
    for (size_t v = 0; v < backup[s].values.size(); ++v) {
      SCOPED_TRACE(backup[s].values[v].name);
      EXPECT_EQ(read[s].values[v].name, backup[s].values[v].name);
      EXPECT_EQ(read[s].values[v].type, backup[s].values[v].type);
      EXPECT_EQ(read[s].values[v].data, backup[s].values[v].data);
    }
  }
  // A name cannot start a section of its own.
  EXPECT_EQ(Narrow(FormatRegFile(backup)).find("\n[HKEY_LOCAL_MACHINE\\X]"), std::string::npos);
  EXPECT_EQ(FormatRegFile({RegSection{"HKCU\\Software\\bad\nkey", {}}}), "")
      << "a key name with a line break has no form in this format";

  const std::string folder = MakeTempFolder();
  const std::string path = folder + "/备份 1.reg";
  ASSERT_EQ(WriteRegFile(path, backup), RegStatus::kOk);
  ASSERT_EQ(ReadRegFile(path, &read), RegStatus::kOk);
  EXPECT_EQ(read.size(), 2u);
  EXPECT_EQ(WriteRegFile(folder + "/missing/x.reg", backup), RegStatus::kBackupFailed);
  EXPECT_EQ(ReadRegFile(folder + "/missing.reg", &read), RegStatus::kUnreadable);
  EXPECT_EQ(WriteRegFile(folder + "/bad.reg", {RegSection{"HKCU\\a\rb", {}}}), RegStatus::kBackupFailed);
  EXPECT_FALSE(HostExists(folder + "/bad.reg"));
  EXPECT_FALSE(HostExists(folder + "/bad.reg.part"));
  RemoveHostTree(folder);
}

TEST(RegFileTest, ReadsHandWrittenFilesAndRefusesWhatItDoesNotRestore) {
  RegBackup read;
  ASSERT_EQ(ParseRegFile("\xEF\xBB\xBFWindows Registry Editor Version 5.00\n\n; a note\n"
                         "[HKCU\\Software\\A]\n  \"x\" = \"1\"\n\"b\"=hex:01, 02,\\\n 03\n",
                         &read),
            RegStatus::kBadBackup)
      << "blanks around '=' are not regedit's";
  ASSERT_EQ(ParseRegFile("\xEF\xBB\xBFWindows Registry Editor Version 5.00\n\n; a note\n"
                         "[HKCU\\Software\\A]\n  \"x\"=\"1\"\n\"b\"=hex:01, 02,\\\n 03\n",
                         &read),
            RegStatus::kOk);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].key, "HKEY_CURRENT_USER\\Software\\A");
  ASSERT_EQ(read[0].values.size(), 2u);
  EXPECT_EQ(read[0].values[1].data, "\1\2\3");

  const std::string head = "Windows Registry Editor Version 5.00\r\n\r\n";
  for (const std::string& text : {
           std::string("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\A]\r\n"),
           head + "[-HKEY_CURRENT_USER\\A]\r\n",
           head + "[HKEY_CURRENT_USER\\A]\r\n\"x\"=-\r\n",
           head + "\"x\"=\"before any key\"\r\n",
           head + "[HKEY_CLASSES_ROOT\\A]\r\n",
           head + "[HKEY_CURRENT_USER\\A]\r\n\"x\"=hex:0g\r\n",
           head + "[HKEY_CURRENT_USER\\A]\r\n\"x\"=hex:01,\\\r\n",
           head + "[HKEY_CURRENT_USER\\A]\r\n\"x\"=dword:123\r\n",
           head + "[HKEY_CURRENT_USER\\A]\r\n\"x\"=\"open\r\n",
           head + "[HKEY_CURRENT_USER\\A\r\n",
       }) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ParseRegFile(text, &read), RegStatus::kBadBackup);
    EXPECT_TRUE(read.empty());
  }
  EXPECT_EQ(ParseRegFile("\xFF\xFE\x00\xD8", &read), RegStatus::kBadBackup) << "a lone surrogate";
}

TEST(RegFileTest, ValueTextsAndSizes) {
  std::string text;
  EXPECT_TRUE(RegValueText(RegStringValue("m", kRegMultiSz, "a\nb\nc"), &text));
  EXPECT_EQ(text, "a\nb\nc");
  EXPECT_TRUE(RegValueText(Raw("s", kRegSz, std::string("a\0b\0", 4)), &text)) << "no terminator";
  EXPECT_EQ(text, "ab");
  EXPECT_FALSE(RegValueText(RegDwordValue("d", 1), &text));
  EXPECT_FALSE(RegValueText(Raw("s", kRegSz, "abc"), &text)) << "an odd length";
  EXPECT_EQ(Utf16Units("a中\U0001F600"), 4);

  const RegBackup sections = {
      RegSection{"HKEY_CURRENT_USER\\Software\\K", {RegStringValue("名", kRegSz, "ab")}},
      RegSection{"HKEY_CURRENT_USER\\Software\\K\\Sub", {RegDwordValue("", 1)}},
      RegSection{"HKEY_CURRENT_USER\\Software\\Kother", {RegDwordValue("x", 1)}},
  };
  RegEntry key;
  key.key = "hkcu\\software\\k";
  EXPECT_EQ(MeasureSections(sections, key).bytes, 2 + (2 + 6) + 6 + 4);
  RegEntry value = key;
  value.wholeKey = false;
  value.value = "名";
  EXPECT_EQ(MeasureSections(sections, value).bytes, 2 + 6);
  value.value = "missing";
  EXPECT_EQ(MeasureSections(sections, value).digest, 0u);
  EXPECT_EQ(RegKeyPath("hkcu\\Software\\"), "HKEY_CURRENT_USER\\Software");
  EXPECT_EQ(RegKeyPath("HKLM"), "HKEY_LOCAL_MACHINE");
}

}  // namespace
}  // namespace qm::testing
