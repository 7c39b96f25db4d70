// Test main for the table layer: the locale comes from the environment, as
// it does in the program (the screens set it at start-up), so that a run
// under LC_NUMERIC=de_DE.UTF-8 shows any conversion that follows it.
#include <gtest/gtest.h>

#include <clocale>

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
