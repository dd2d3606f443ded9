// Test entry for areas that draw or open windows: a QApplication on the offscreen platform
// (unless the caller chose another, e.g. xcb under Xvfb), with the locale pinned.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>
#include <cstdlib>

#include "common/TestSupport.h"

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QLocale::setDefault(QLocale::c());
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  pel::test::InstallTestEnvironment();
  return RUN_ALL_TESTS();
}
