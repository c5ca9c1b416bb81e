// Draws Cardmill's window as a person sees it after converting a folder, into a
// PNG file:
//   cardmill_screenshots <png folder> <folder>   writes cardmill.png
// The window starts on <folder> (made the working folder) and converts it. Run
// it on a real display (xvfb-run) for the README's picture.
#include <unistd.h>

#include <QApplication>
#include <QDir>

#include "cardmill/Unit1.h"
#include "desktop/error_box.h"
#include "testing/recording_launcher.h"
#include "testing/settle.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setApplicationName("Zephyl Cardmill");
  if (argc != 3 || chdir(argv[2]) != 0) return 2;
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  quillane::SetErrorBoxHook(
      [](const QString&, const QString& text) { qFatal("error box: %s", qPrintable(text)); });
  quillane::RecordingLauncher launcher;
  quillane::cardmill::TForm1 form(quillane::Settings{}, launcher);
  form.show();
  quillane::Settle();
  form.Button1Click();
  quillane::Settle();
  return form.grab().save(folder.filePath("cardmill.png")) ? 0 : 1;
}
