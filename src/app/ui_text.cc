#include "app/ui_text.h"

#include <array>
#include <cctype>
#include <unordered_set>
#include <vector>

#include "app/texts.h"

// Marks a text for the translation tools, which read it as Qt's own marker.
#define QT_TRANSLATE_NOOP(context, text) text

namespace qm {

namespace {

// The contexts of the app's texts and of the rules' names (which are data,
// translated in translations/rules_en.ts).
constexpr char kAppTexts[] = "UiText";
constexpr char kRuleNames[] = "RuleNames";

// Texts that reach the views with values in them, %1 and %2 standing for the
// values (numbers, paths, nested texts). A longer form comes before a shorter
// one that starts the same.
constexpr std::array kTemplates = {
    QT_TRANSLATE_NOOP("UiText", "正在扫描垃圾中...  目前发现 %1 MB垃圾"),
    QT_TRANSLATE_NOOP("UiText", "扫描完成！  共发现 %1 MB垃圾，已选 %2 MB"),
    QT_TRANSLATE_NOOP("UiText", "扫描完成！  共发现 %1 MB垃圾"),
    QT_TRANSLATE_NOOP("UiText", "正在清理... 已清理 %1 MB"),
    QT_TRANSLATE_NOOP("UiText", "清理完成！  成功清理 %1 MB垃圾，%2 项未能清理"),
    QT_TRANSLATE_NOOP("UiText", "清理完成！  成功清理 %1 MB垃圾"),
    QT_TRANSLATE_NOOP("UiText", "将删除 %1 项垃圾，共 %2 MB。"),
    QT_TRANSLATE_NOOP("UiText", "位置：%1"),
    QT_TRANSLATE_NOOP("UiText", "Wine 正在这些位置运行：%1。"),
    QT_TRANSLATE_NOOP("UiText", "Wine 正在这些游戏的前缀中运行，它们的残留这次不会清理：%1。"),
    QT_TRANSLATE_NOOP("UiText", "设置文件“%1”已损坏，已移到“%2”，本次使用默认设置。"),
    QT_TRANSLATE_NOOP("UiText", "设置文件“%1”已损坏，本次使用默认设置。"),
    QT_TRANSLATE_NOOP("UiText", "无法读取设置文件“%1”，本次使用默认设置。"),
    QT_TRANSLATE_NOOP("UiText", "C: 盘（%1）"),
    QT_TRANSLATE_NOOP("UiText",
                      "“%1”不是可清理的位置：其中既没有 drive_c 也没有 dosdevices 文件夹，"
                      "也不是 Windows 分区的根文件夹。"),
    QT_TRANSLATE_NOOP("UiText", "保留存档 %1，移到 %2"),
    QT_TRANSLATE_NOOP("UiText", "已卸载游戏的残留：%1。"),
    QT_TRANSLATE_NOOP("UiText", "Steam 残留未判断：%1"),
    QT_TRANSLATE_NOOP("UiText", "Steam 库 %1 无法访问"),
    QT_TRANSLATE_NOOP("UiText", "无法读取 Steam 库 %1"),
    QT_TRANSLATE_NOOP("UiText", "无法读取 %1"),
    // A reason a row stayed: its mark, and words after it when there are.
    QT_TRANSLATE_NOOP("UiText", "【%1】%2"),
    QT_TRANSLATE_NOOP("UiText", "【%1】"),
    // A place and its folder ("Steam：Portal 2（~/.steam/...）"), last: any
    // text of these shapes matches them.
    QT_TRANSLATE_NOOP("UiText", "%1（%2）"),
    QT_TRANSLATE_NOOP("UiText", "%1：%2"),
};

// Texts that reach the views whole (besides the rules' names).
constexpr std::array kWholeTexts = {
    QT_TRANSLATE_NOOP("UiText", "正在搜索..."),
    QT_TRANSLATE_NOOP("UiText", "载入配置失败！"),
    QT_TRANSLATE_NOOP("UiText", "载入配置信息失败！"),
    QT_TRANSLATE_NOOP("UiText", "错误"),
    QT_TRANSLATE_NOOP("UiText", "只读"),
    QT_TRANSLATE_NOOP("UiText", "无权限"),
    QT_TRANSLATE_NOOP("UiText", "正在使用"),
    QT_TRANSLATE_NOOP("UiText", "已挂载"),
    QT_TRANSLATE_NOOP("UiText", "其他"),
    QT_TRANSLATE_NOOP("UiText", "已变化"),
    QT_TRANSLATE_NOOP("UiText", "云端文件"),
    QT_TRANSLATE_NOOP("UiText", "C: 盘"),
    QT_TRANSLATE_NOOP("UiText", "回收站里的文件也会一并删除。"),
    QT_TRANSLATE_NOOP("UiText", "删除后无法恢复，确定要清理吗？"),
    QT_TRANSLATE_NOOP("UiText", "确认清理"),
    QT_TRANSLATE_NOOP("UiText", "清理"),
    QT_TRANSLATE_NOOP("UiText", "取消"),
    QT_TRANSLATE_NOOP("UiText", "提示"),
    QT_TRANSLATE_NOOP("UiText", "没有勾选任何项目，请先勾选要清理的垃圾。"),
    QT_TRANSLATE_NOOP("UiText", "清理位置"),
    QT_TRANSLATE_NOOP("UiText", "已保留"),
    QT_TRANSLATE_NOOP("UiText", "需要管理员权限"),
    QT_TRANSLATE_NOOP("UiText", "跳过这些位置"),
    QT_TRANSLATE_NOOP("UiText", "照样清理"),
    QT_TRANSLATE_NOOP("UiText", "清理正在运行的程序的文件可能损坏它的数据；默认跳过这些位置。"),
    QT_TRANSLATE_NOOP("UiText", "游戏与 Wine 残留"),
    QT_TRANSLATE_NOOP("UiText", "已卸载"),
    QT_TRANSLATE_NOOP("UiText", "已卸载游戏的前缀"),
    QT_TRANSLATE_NOOP("UiText", "已卸载游戏的着色器缓存"),
    QT_TRANSLATE_NOOP("UiText", "已卸载游戏的存档（连同存档删除）"),
    QT_TRANSLATE_NOOP("UiText", "Lutris 不再使用的前缀"),
    QT_TRANSLATE_NOOP("UiText", "Wine 旧版安装包"),
    QT_TRANSLATE_NOOP("UiText", "winetricks 下载缓存"),
    QT_TRANSLATE_NOOP("UiText", "Steam 库或列表无法读取，已卸载游戏的残留暂不判断"),
    QT_TRANSLATE_NOOP("UiText", "游戏存档会先移到 quillmoder/kept-saves 文件夹保留，不会删除。"),
    QT_TRANSLATE_NOOP("UiText", "勾选了“连同存档删除”的游戏，存档也会删除。"),
};

bool IsWholeText(const std::string& line) {
  static const std::unordered_set<std::string> whole(kWholeTexts.begin(), kWholeTexts.end());
  return whole.contains(line);
}

// The literal parts of `form` between its markers %1, %2.
std::vector<std::string> Literals(const std::string& form) {
  std::vector<std::string> literals(1);
  for (size_t at = 0; at < form.size(); ++at) {
    if (form[at] == '%' && at + 1 < form.size() && std::isdigit(static_cast<unsigned char>(form[at + 1]))) {
      literals.emplace_back();
      ++at;
    } else {
      literals.back() += form[at];
    }
  }
  return literals;
}

// The values of `line` when it has the form of `form`, whose %1, %2 stand for
// values of at least one character; false when it has another form. Each
// value ends at the first place where the rest of the form can follow.
bool MatchForm(const std::string& form, const std::string& line, std::vector<std::string>* values) {
  const std::vector<std::string> literals = Literals(form);
  if (!line.starts_with(literals.front()) || !line.ends_with(literals.back())) return false;
  size_t at = literals.front().size();
  if (line.size() < at + literals.back().size()) return false;
  const size_t end = line.size() - literals.back().size();
  values->clear();
  for (size_t i = 1; i < literals.size(); ++i) {
    const bool last = i == literals.size() - 1;
    const size_t next = last ? end : line.find(literals[i], at + 1);
    if (next == std::string::npos || next <= at || next > end) return false;
    values->push_back(line.substr(at, next - at));
    at = next + literals[i].size();
  }
  return at == line.size();
}

std::string TranslatedLine(const std::string& line, const TextLookup& lookup) {
  if (IsWholeText(line)) {
    std::string translated = lookup(kAppTexts, line);
    return translated.empty() ? line : translated;
  }
  if (std::string ruleName = lookup(kRuleNames, line); !ruleName.empty()) return ruleName;
  std::vector<std::string> values;
  for (const char* form : kTemplates) {
    if (!MatchForm(form, line, &values)) continue;
    for (std::string& value : values) value = TranslatedLine(value, lookup);
    std::string translated = lookup(kAppTexts, form);
    if (translated.empty()) translated = form;
    return WithValues(translated, values[0], values.size() > 1 ? values[1] : std::string());
  }
  return line;
}

}  // namespace

std::string TranslatedText(const std::string& text, const TextLookup& lookup) {
  std::string out;
  size_t start = 0;
  while (true) {
    const size_t end = text.find('\n', start);
    out += TranslatedLine(text.substr(start, end == std::string::npos ? std::string::npos : end - start), lookup);
    if (end == std::string::npos) return out;
    out += '\n';
    start = end + 1;
  }
}

}  // namespace qm
