// Draws Cardmill's window as a person sees it after converting a folder, into a
// PNG file:
//   cardmill_screenshots <png folder>   writes cardmill.png
// The window runs on a file system in memory holding a user's home, started in
// ~/Vocabulaire/Allemand with three KWordQuiz files, which it converts; so the
// picture shows no folder of the machine that draws it, and every path drawn is
// checked to lie in that tree. Run it on a real display (xvfb-run) for the
// README's picture.
#include <QApplication>
#include <QDir>
#include <QLineEdit>

#include "cardmill/Unit1.h"
#include "desktop/drive_selector.h"
#include "desktop/error_box.h"
#include "desktop/folder_tree.h"
#include "testing/kvtml_bytes.h"
#include "testing/neutral_tree.h"
#include "testing/recording_launcher.h"
#include "testing/settle.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setApplicationName("Zephyl Cardmill");
  if (argc != 2) return 2;
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  quillane::SetErrorBoxHook(
      [](const QString&, const QString& text) { qFatal("error box: %s", qPrintable(text)); });
  quillane::FakeFileSystem files;
  const std::string home = quillane::kNeutralHome;
  for (const char* folder : {"Bureau", "Documents", "Images", "Musique", "Vocabulaire/Anglais",
                             "Vocabulaire/Espagnol"}) {
    files.AddFolder(home + "/" + folder);
  }
  const std::string allemand = home + "/Vocabulaire/Allemand";
  files.AddFile(
      allemand + "/tiere.kvtml",
      quillane::OldKvtmlBytes("Die Tiere", {{"der Hund", "le chien"}, {"die Katze", "le chat"}}));
  files.AddFile(allemand + "/farben.kvtml",
                quillane::OldKvtmlBytes("Die Farben", {{"rot", "rouge"}, {"blau", "bleu"}}));
  files.AddFile(allemand + "/reise.kvtml",
                quillane::OldKvtmlBytes("Die Reise", {{"der Zug", "le train"}}));
  files.SetWorkingFolder(allemand);
  quillane::RecordingLauncher launcher;
  quillane::cardmill::TForm1 form(quillane::Settings{}, launcher, quillane::NeutralVolumes, &files);
  form.show();
  quillane::Settle();
  form.Button1Click();
  quillane::Settle();
  quillane::CheckNeutral(*form.DirectoryOutline1, *form.DriveComboBox1, {form.TntEdit1->text()});
  if (files.Names(allemand).size() != 6) qFatal("the conversion did not write three fiches");
  return form.grab().save(folder.filePath("cardmill.png")) ? 0 : 1;
}
