// Cardmill: the KVTML to fiche converter window. No command-line arguments.
#include <QApplication>

#include "cardmill/Unit1.h"
#include "desktop/svg_icon.h"
#include "platform/posix_file_system.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setApplicationName("Zephyl Cardmill");  // the title of error boxes
  app.setDesktopFileName("cardmill");
  app.setWindowIcon(
      quillane::SvgIcon(":/quillane/icons/cardmill.svg", {{16, 16}, {32, 32}, {64, 64}}));
  quillane::PosixLauncher launcher;
  quillane::PosixFileSystem file_system;
  quillane::cardmill::TForm1 form(quillane::ReadSettings(file_system), launcher);
  quillane::cardmill::Form1 = &form;
  form.show();
  return app.exec();
}
