#include "app/qt/display.h"

#include <QStringList>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

#include "app/command_line.h"
#include "app/translation.h"

namespace qm {

namespace {

struct HeldMessage {
  QtMsgType type;
  const char* category;  // Qt's logging categories are static: the pointer stays good
  QString text;
};

QtMessageHandler previousHandler = nullptr;
QList<HeldMessage>* heldMessages = nullptr;

void HoldingHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    // Still one line: Qt's first word on what failed ("could not connect to
    // display :5") closes it.
    QString line = NoDisplayMessage();
    if (!heldMessages->isEmpty())
      line += " (" + heldMessages->first().text.section('\n', 0, 0) + ")";
    std::fprintf(stderr, "%s\n", qPrintable(line));
    std::_Exit(kExitError);
  }
  heldMessages->append({type, context.category, text});
}

}  // namespace

bool DisplayAvailable() {
  const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM").section(':', 0, 0);
  const bool x11 = !qEnvironmentVariableIsEmpty("DISPLAY");
  const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
  if (platform.isEmpty()) return x11 || wayland;
  if (platform == QLatin1String("xcb")) return x11;
  if (platform.startsWith(QLatin1String("wayland"))) return wayland;
  return true;
}

QString NoDisplayMessage() {
  // Printed before the application exists, so translated without it.
  return Translated(
      "CommandLine",
      QT_TRANSLATE_NOOP(
          "CommandLine",
          "quillmoder：没有图形显示（DISPLAY 或 WAYLAND_DISPLAY），无法打开窗口；"
          "不开窗口请用 quillmoder --scan 或 quillmoder --clean --yes（见 --help）。"));
}

void HoldQtMessages(bool hold) {
  if (hold) {
    heldMessages = new QList<HeldMessage>;
    previousHandler = qInstallMessageHandler(HoldingHandler);
    return;
  }
  qInstallMessageHandler(previousHandler);
  for (const HeldMessage& message : *heldMessages) {
    const QMessageLogContext context(nullptr, 0, nullptr, message.category);
    previousHandler(message.type, context, message.text);
  }
  delete heldMessages;
  heldMessages = nullptr;
}

}  // namespace qm
