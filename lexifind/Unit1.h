// Lexifind's window: the word field and the search button, the results memo and
// the result file list with their count caption, and the parameters panel where
// the root folder of the search is chosen.
#ifndef QUILLANE_LEXIFIND_UNIT1_H_
#define QUILLANE_LEXIFIND_UNIT1_H_

#include <QString>
#include <QWidget>

#include "desktop/volumes.h"
#include "fiche/code_page.h"
#include "fiche/collation.h"
#include "platform/launcher.h"
#include "platform/posix_file_system.h"
#include "search/result_list.h"
#include "search/search_fiches.h"
#include "settings/settings.h"

class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QPlainTextEdit;
class QPushButton;

namespace quillane {
class DriveSelector;
class FolderTree;
class LineMemo;
}  // namespace quillane

namespace quillane::lexifind {

class ResultFileListModel;

// The folder of fiches installed with the programs,
// <folder of the executable>/../share/quillane/fiches, when it exists; else the
// sample fiches of the source tree.
QString LexifindDefaultFolder();

// The one window of Lexifind. Controls are public members named as on the form;
// handlers are public slots named after their control and event. Every error that
// escapes a handler goes to the error box (desktop/error_box.h).
class TForm1 : public QWidget {
  Q_OBJECT

 public:
  // Builds every control, lets the folder tree report the working folder into the
  // folder field, then runs FormCreate. `launcher` opens fiches; it must outlive
  // the window. `volumes` are the drives of the folder tree and the drive selector.
  // `file_system` holds the folders the window shows and searches (null: the real
  // one); it must outlive the window.
  TForm1(const Settings& settings, Launcher& launcher, VolumeSource volumes = MountedVolumes,
         FileSystem* file_system = nullptr, QWidget* parent = nullptr);
  ~TForm1() override;

  // Visible controls, in creation order (a later one lies above an earlier one).
  QLabel* Label1;                 // prompt for the word
  QLabel* Label2;                 // count caption
  QPlainTextEdit* Memo3;          // about text
  QPushButton* Button1;           // search
  QPushButton* Button2;           // opens the parameters panel
  QLineEdit* Edit2;               // the word field
  LineMemo* Memo2;                // results memo
  QListView* ListBox3;            // empty list under the result file list
  QListView* ListBox2;            // result file list
  QFrame* Panel1;                 // parameters panel, above everything
  QLabel* Label3;                 // prompt for the folder (in Panel1)
  FolderTree* DirectoryOutline1;  // folder tree (in Panel1)
  QLineEdit* Edit1;               // folder field: the root of the search (in Panel1)
  QPushButton* Button3;           // "OK": closes the panel (in Panel1)
  DriveSelector* DriveComboBox1;  // drive selector (in Panel1)

  // The working data that hidden controls held.
  RawResults Memo1;     // the raw result buffer of the last search
  ResultList ListBox1;  // the sorted, distinct results that Memo2 and ListBox2 show
  QString NomFichier;   // the command line of the last fiche opened

  // The end of a search: fills Memo2 and ListBox2 from ListBox1, writes the count
  // caption and shows both views.
  void ShowResultList();

 public slots:
  void FormCreate();
  void Button1Click();
  void Button2Click();
  void Panel1Click();
  void Edit1Change();
  void DirectoryOutline1Change();
  void DriveComboBox1Change();
  void ListBox2Click();
  void Memo2Click();
  void ListBox2DblClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Enter runs the focused push button, or else the search (Button1 is the
  // window's default button), unless the focused control takes Enter itself.
  // Escape closes the parameters panel, as "OK" does.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The working folder, or the default fiches when it cannot be read (removed,
  // or no permission): completes relative folder texts until a folder is chosen.
  QString StartFolder();
  void CreateControls(VolumeSource volumes);
  void CreatePanel(VolumeSource volumes);
  // The accessible name and description of every control a person uses.
  void DescribeControls();
  void PanelMouseEvent(QEvent* event);
  void WidenResultList();
  void NarrowResultList();

  Settings settings_;
  TextSetup text_setup_;
  Collation collation_;
  Launcher& launcher_;
  PosixFileSystem posix_file_system_;
  FileSystem& file_system_;  // posix_file_system_, or the one the window was given
  ResultFileListModel* result_files_;
  bool panel_pressed_ = false;  // the left button went down on Panel1's background
};

// The window of the running program (set by main).
extern TForm1* Form1;

}  // namespace quillane::lexifind

#endif  // QUILLANE_LEXIFIND_UNIT1_H_
