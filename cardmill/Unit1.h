// Cardmill's window: the folder choice (drive selector, folder tree, folder
// field), the convert button with its progress gauge, the four labels that open
// the fiche-list web page, and the about text.
#ifndef QUILLANE_CARDMILL_UNIT1_H_
#define QUILLANE_CARDMILL_UNIT1_H_

#include <QString>
#include <QWidget>
#include <string>

#include "convert/kvtml_folder.h"
#include "desktop/volumes.h"
#include "platform/launcher.h"
#include "platform/posix_file_system.h"
#include "settings/settings.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace quillane {
class DriveSelector;
class FolderTree;
}  // namespace quillane

namespace quillane::cardmill {

class Gauge;

// The address of the fiche-list web page on `web_host`:
// http://<web_host>/wikini/wakka.php?wiki=ListeFiches, in its encoded ASCII form.
// Empty when `web_host` is not a valid host name or address, so that the setting
// can never add a path, a query or another part to the address.
QString FicheListAddress(const std::string& web_host);

// The one window of Cardmill. Controls are public members named as on the form;
// handlers are public slots named after their control and event. Every error that
// escapes a handler goes to the error box (desktop/error_box.h).
class TForm1 : public QWidget {
  Q_OBJECT

  // First, as FileListBox1's first value is read through it: the real file
  // system, or the one the window was given.
  PosixFileSystem posix_file_system_;
  FileSystem& file_system_;

 public:
  // Builds every control; the folder tree takes the start folder and reports it
  // into the folder field. The start folder is the working folder, else the
  // user's home folder, else none (an empty field). Shows the settings' warning, if any, in the
  // error box. `launcher` opens the web page; it must outlive the window. `volumes` are the drives
  // of the tree and the selector. `file_system` holds the folders the window shows and
  // converts (null: the real one); it must outlive the window.
  TForm1(const Settings& settings, Launcher& launcher, VolumeSource volumes = MountedVolumes,
         FileSystem* file_system = nullptr, QWidget* parent = nullptr);
  ~TForm1() override;

  // Visible controls, in creation order (a later one lies above an earlier one).
  QLabel* Label4;                 // English conversion hint
  QLabel* Label5;                 // French conversion hint
  QLabel* Label1;                 // French folder prompt
  Gauge* Gauge1;                  // progress of the last run
  QLabel* Label3;                 // English folder prompt
  QLineEdit* TntEdit1;            // the folder field
  QPushButton* TntBitBtn1;        // "Convertir / Convert", the default button
  QPlainTextEdit* Memo1;          // about text
  DriveSelector* DriveComboBox1;  // drive selector
  FolderTree* DirectoryOutline1;  // folder tree

  // The working data that hidden controls held: the folder that the name list
  // listed last (at first the start folder; empty when there is none), handed
  // to each run.
  std::string FileListBox1;

 public slots:
  void Button1Click();
  void Label1Click();
  void DriveComboBox1Change();
  void DirectoryOutline1Change();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Enter runs the conversion (TntBitBtn1 is the window's default button) unless
  // the focused control takes Enter itself, as the about memo does.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void CreateControls(VolumeSource volumes);
  // The accessible name and description of every control a person uses.
  void DescribeControls();
  QLabel* CreateLabel(const char* caption, const QRect& place, bool italic);

  Settings settings_;
  TextSetup text_setup_;
  ConvertSetup setup_;  // its accent table holds the lists Remplac and Recherc
  Launcher& launcher_;
};

// The window of the running program (set by main).
extern TForm1* Form1;

}  // namespace quillane::cardmill

#endif  // QUILLANE_CARDMILL_UNIT1_H_
