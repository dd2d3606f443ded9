// Test entry for areas without Qt: messages are recorded, never shown.
#include <gtest/gtest.h>

#include "common/TestSupport.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  pel::test::InstallTestEnvironment();
  return RUN_ALL_TESTS();
}
