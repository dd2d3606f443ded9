// Test entry for areas that draw or open windows: a QApplication on the offscreen platform
// (unless the caller chose another, e.g. xcb under Xvfb), with the locale pinned and the
// user settings in a folder of the run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdlib>

#include "common/TestSupport.h"

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QLocale::setDefault(QLocale::c());
  QApplication app(argc, argv);
  // Whatever a test remembers stays in a folder of this run, never in the user's settings.
  QTemporaryDir settings;
  for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
    QSettings::setPath(format, QSettings::UserScope, settings.path());
  ::testing::InitGoogleTest(&argc, argv);
  pel::test::InstallTestEnvironment();
  return RUN_ALL_TESTS();
}
