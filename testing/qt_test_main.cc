// main() of the window tests: a QApplication on the offscreen platform unless the
// environment names another, so that the tests run (and are listed) without a
// display.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", /*overwrite=*/0);
  QApplication app(argc, argv);
  app.setApplicationName("Quillane Test");
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
