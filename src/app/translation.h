// The interface language. Chinese is the language the program is written in
// and its default; English comes from Qt translations built from
// translations/*.ts. Texts written in the app (windows, command line) are
// translated where they are made; texts that arrive as plain strings (from
// the scan and clean passes, the rules' names, the question before a clean)
// are translated at the window's edge by UiText.
#pragma once

#include <QString>
#include <string>

namespace qm {

// True when the environment asks for another language than Chinese: the first
// one LANGUAGE names, else LC_ALL, LC_MESSAGES or LANG, is neither Chinese
// ("zh...") nor the plain "C" or "POSIX" locale.
bool EnglishRequested();

// Loads the English translations when EnglishRequested(), else the Chinese
// texts of Qt's own dialogs and buttons ("确定", "取消", "打开"); needs no
// application yet. False when they could not be loaded.
bool LoadTranslations();
// Installs the loaded translations on the running application, for every
// QCoreApplication::translate that follows.
void InstallTranslations();

// `text` of `context` in the interface language, also before the application
// exists (the line that says there is no display).
QString Translated(const char* context, const char* text);

// A text made outside the app's own code, in the interface language: a rule's
// name, a reason, an error, or a status line such as "扫描完成！  共发现 1.5
// MB垃圾", whose numbers and paths are kept. Each line of a text of several
// lines is translated on its own. A text the translations do not know comes
// back as it is.
QString UiText(const std::string& text);

}  // namespace qm
