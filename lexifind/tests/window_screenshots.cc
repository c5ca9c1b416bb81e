// Draws Lexifind's window as a person sees it after a search of "chat" over the
// sample fiches, and again with the parameters panel open, into PNG files:
//   window_screenshots <folder>   writes lexifind.png and lexifind-parameters.png
// The window runs on a file system in memory holding a user's home with the
// sample fiches in ~/Fiches, so that the pictures show no folder of the machine
// that draws them; every path drawn is checked to lie in that tree. Run it on a
// real display (xvfb-run) for the README's pictures.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QPixmap>

#include "desktop/drive_selector.h"
#include "desktop/error_box.h"
#include "desktop/folder_tree.h"
#include "lexifind/Unit1.h"
#include "testing/neutral_tree.h"
#include "testing/recording_launcher.h"
#include "testing/settle.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setApplicationName("Quillane Zephyl Lexifind");
  if (argc != 2) return 2;
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  quillane::SetErrorBoxHook(
      [](const QString&, const QString& text) { qFatal("error box: %s", qPrintable(text)); });
  quillane::FakeFileSystem files;
  quillane::AddNeutralHome(files, QStringLiteral(QUILLANE_SAMPLE_FICHES), "Fiches");
  files.SetWorkingFolder(quillane::kNeutralHome);
  quillane::RecordingLauncher launcher;
  quillane::lexifind::TForm1 form(quillane::Settings{}, launcher, quillane::NeutralVolumes, &files);
  form.show();
  form.Edit1->setText(QString(quillane::kNeutralHome) + "/Fiches");
  form.Edit2->setText("chat");
  form.Button1Click();
  form.ListBox2->setCurrentIndex(form.ListBox2->model()->index(0, 0));
  form.Memo2Click();
  quillane::Settle();
  std::vector<QString> paths = {form.Edit1->text()};
  const quillane::ResultLines& results = form.ListBox1.results;
  for (size_t i = 0; i < results.size(); ++i) {
    paths.push_back(QFile::decodeName(std::string(results.Path(i)).c_str()));
  }
  quillane::CheckNeutral(*form.DirectoryOutline1, *form.DriveComboBox1, paths);
  bool saved = form.grab().save(folder.filePath("lexifind.png"));
  form.Button2Click();
  quillane::Settle();
  quillane::CheckNeutral(*form.DirectoryOutline1, *form.DriveComboBox1, {form.Edit1->text()});
  saved = form.grab().save(folder.filePath("lexifind-parameters.png")) && saved;
  return saved ? 0 : 1;
}
