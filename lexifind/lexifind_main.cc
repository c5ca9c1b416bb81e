// Lexifind: the vocabulary search window. No command-line arguments.
#include <QApplication>

#include "desktop/svg_icon.h"
#include "lexifind/Unit1.h"
#include "platform/posix_file_system.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setApplicationName("Quillane Zephyl Lexifind");  // the title of error boxes
  app.setDesktopFileName("lexifind");
  app.setWindowIcon(
      quillane::SvgIcon(":/quillane/icons/lexifind.svg", {{16, 16}, {32, 32}, {64, 64}}));
  quillane::PosixLauncher launcher;
  quillane::PosixFileSystem file_system;
  quillane::lexifind::TForm1 form(quillane::ReadSettings(file_system), launcher);
  quillane::lexifind::Form1 = &form;
  form.show();
  return app.exec();
}
