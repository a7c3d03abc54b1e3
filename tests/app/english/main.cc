// The English widget tests: the environment asks for English before the
// application starts, as a user's LANG=en_US.UTF-8 would; without a display
// they run on Qt's offscreen platform.
#include <QApplication>
#include <gtest/gtest.h>

#include "app/translation.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("LANGUAGE", "en_US");
  QApplication application(argc, argv);
  if (!qm::LoadTranslations()) return 1;
  qm::InstallTranslations();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
