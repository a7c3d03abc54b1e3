// Which language the environment asks for; and that without English loaded
// every text stays as the program wrote it.
#include "app/translation.h"

#include <gtest/gtest.h>

#include "app/texts.h"
#include "environment_override.h"

namespace qm {
namespace {

// LANGUAGE decides first, then LC_ALL, then LANG, whichever is first non-empty. A Chinese locale,
// C or POSIX give Chinese, and any other locale gives English. In "zh_CN:en" only the first entry
// counts.
TEST(Translation, EnglishForEveryLanguageButChineseAndThePlainLocale) {
  const struct {
    const char* language;
    const char* lcAll;
    const char* lang;
    bool english;
  } cases[] = {
      {"", "", "", false},
      {"", "", "C.UTF-8", false},
      {"", "", "POSIX", false},
      {"", "", "zh_CN.UTF-8", false},
      {"", "", "zh_TW", false},
      {"", "", "en_US.UTF-8", true},
      {"", "", "en_GB@euro", true},
      {"", "", "de_DE.UTF-8", true},
      {"en", "", "zh_CN.UTF-8", true},  // LANGUAGE comes first
      {"zh_CN:en", "", "en_US.UTF-8", false},
      {"", "zh_CN.UTF-8", "en_US.UTF-8", false},  // then LC_ALL
      {"", "en_US.UTF-8", "zh_CN.UTF-8", true},
  };
  testing::EnvironmentOverride restore({"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"});
  // LC_MESSAGES is emptied so that it cannot decide any case; the override restores all four
  // variables at the end.
  restore.Set("LC_MESSAGES", "");
  for (const auto& c : cases) {
    restore.Set("LANGUAGE", c.language);
    restore.Set("LC_ALL", c.lcAll);
    restore.Set("LANG", c.lang);
    EXPECT_EQ(EnglishRequested(), c.english) << c.language << " / " << c.lcAll << " / " << c.lang;
  }
}

// With no English loaded, UiText and Translated hand back any text unchanged, paths included.
TEST(Translation, WithoutEnglishTextsStayChinese) {
  for (const char* text : {"扫描完成！  共发现 1 MB垃圾", "回收站", "只读", "C:\\a\\"}) {
    EXPECT_EQ(UiText(text).toStdString(), text);
    EXPECT_EQ(Translated("UiText", text).toStdString(), text);
  }
}

// A reason that ends in "】" is joined straight to the name; any other reason is joined with "：".
TEST(Translation, AReasonLeadsTheRowsNameOnce) {
  const struct {
    const char* reason;
    const char* shown;
  } cases[] = {
      {"", "网页缓存"},
      {"【只读】", "【只读】网页缓存"},
      {"【其他】已变化", "【其他】已变化：网页缓存"},
      {"【正在使用】Wine 正在运行", "【正在使用】Wine 正在运行：网页缓存"},
  };
  for (const auto& c : cases) EXPECT_EQ(WithReason(c.reason, "网页缓存"), c.shown) << c.reason;
}

}  // namespace
}  // namespace qm
