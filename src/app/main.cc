// Quillmoder: a junk-file cleaner for a Wine-style prefix ($WINEPREFIX, else
// ~/.wine).
#include <QApplication>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/start_up.h"
#include "platform/platform.h"
#include "rules/rules_decoder.h"

namespace {

// The host folder of drive C: in the prefix that Platform::FromEnvironment
// maps; empty when there is none.
std::string DriveCFolder() {
  const char* prefix = std::getenv("WINEPREFIX");
  const char* home = std::getenv("HOME");
  std::string folder;
  if (prefix && *prefix) {
    folder = prefix;
  } else if (home && *home) {
    folder = std::string(home) + "/.wine";
  }
  if (folder.empty()) return {};
  const qm::DriveMap drives = qm::Platform::ReadDriveMap(folder);
  const auto c = drives.find('C');
  return c == drives.end() ? std::string() : c->second;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  std::unique_ptr<qm::Platform> platform = qm::Platform::FromEnvironment();
  return qm::RunQuillmoder(*platform, qm::EmbeddedRulesBlob(), DriveCFolder());
}
