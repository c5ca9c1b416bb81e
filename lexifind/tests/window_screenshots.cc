// Draws Lexifind's window as a person sees it after a search of "chat" over the
// sample fiches, and again with the parameters panel open, into PNG files:
//   window_screenshots <folder>   writes lexifind.png and lexifind-parameters.png
// Run it on a real display (xvfb-run) for the README's pictures.
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QPixmap>

#include "desktop/error_box.h"
#include "lexifind/Unit1.h"
#include "testing/recording_launcher.h"
#include "testing/settle.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setApplicationName("Quillane Zephyl Lexifind");
  if (argc != 2) return 2;
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  quillane::SetErrorBoxHook(
      [](const QString&, const QString& text) { qFatal("error box: %s", qPrintable(text)); });
  quillane::RecordingLauncher launcher;
  quillane::lexifind::TForm1 form(quillane::Settings{}, launcher);
  form.show();
  form.Edit2->setText("chat");
  form.Button1Click();
  form.ListBox2->setCurrentIndex(form.ListBox2->model()->index(0, 0));
  form.Memo2Click();
  quillane::Settle();
  bool saved = form.grab().save(folder.filePath("lexifind.png"));
  form.Button2Click();
  quillane::Settle();
  saved = form.grab().save(folder.filePath("lexifind-parameters.png")) && saved;
  return saved ? 0 : 1;
}
