#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>

#include "desktop/drive_selector.h"
#include "desktop/error_box.h"
#include "desktop/folder_tree.h"
#include "desktop/line_memo.h"
#include "lexifind/Unit1.h"
#include "testing/qt_print.h"
#include "testing/recording_launcher.h"
#include "testing/resource_limits.h"
#include "testing/temp_folder.h"

namespace quillane::lexifind {
namespace {

namespace fs = std::filesystem;

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Records the error boxes shown while it lives, instead of showing them.
class ErrorBoxRecorder {
 public:
  ErrorBoxRecorder()
      : previous_(SetErrorBoxHook([this](const QString&, const QString& text) { texts << text; })) {
  }
  ~ErrorBoxRecorder() { SetErrorBoxHook(previous_); }
  QStringList texts;

 private:
  ErrorBoxHook previous_;
};

// A window over a small tree of fiches, with the error box and the launcher
// replaced by recorders.
class WindowTest : public testing::Test {
 protected:
  WindowTest() : form_(Settings{}, launcher_, [this] { return Volumes(); }) {
    const char kBom[] = "\xEF\xBB\xBF";
    temp_.Write("Fiches/animaux.fic",
                std::string(kBom) + "Animaux\r\nchat\r\ncat\r\nchien\r\ndog\r\n");
    temp_.Write("Fiches/sous/petits.fic", std::string(kBom) + "Petits\r\nchaton\r\nkitten\r\n");
    temp_.MakeFolder("Fiches/.cache");
    temp_.MakeFolder("volume/allemand");
    form_.show();
  }

  QString Path(const char* name) const { return QString::fromStdString(temp_ / name); }
  // "/", and a folder of the fixture standing as a second volume.
  std::vector<Volume> Volumes() const { return {{"/", ""}, {Path("volume"), "USB"}}; }
  // A whole path pasted into the folder field: one change of its text.
  void Paste(const QString& path) {
    form_.Edit1->selectAll();
    form_.Edit1->insert(path);
  }
  void Search(const char* word) {
    form_.Edit2->setText(U(word));
    QTest::mouseClick(form_.Button1, Qt::LeftButton);
  }
  QStringList MemoLines() const { return form_.Memo2->toPlainText().split('\n'); }
  void ClickItem(int row, bool twice = false) {
    const QPoint at = form_.ListBox2->visualRect(form_.ListBox2->model()->index(row, 0)).center();
    QTest::mouseClick(form_.ListBox2->viewport(), Qt::LeftButton, {}, at);
    if (twice) QTest::mouseDClick(form_.ListBox2->viewport(), Qt::LeftButton, {}, at);
  }

  TempFolder temp_;
  ErrorBoxRecorder boxes_recorder_;
  QStringList& boxes_ = boxes_recorder_.texts;
  RecordingLauncher launcher_;
  TForm1 form_;
};

TEST_F(WindowTest, OpensWithItsCaptionControlsAndTheDefaultFolder) {
  EXPECT_EQ(form_.windowTitle(), "Recherche dans les fiches Zephyl Language");
  EXPECT_EQ(form_.Label1->text(), U("Entrez le mot à rechercher / Enter the word to find:"));
  EXPECT_EQ(form_.Label2->text(), U("Résultats / Results:"));
  EXPECT_EQ(form_.Button1->text(), U("Rechercher ! / Search!"));
  EXPECT_EQ(form_.Button2->text(), U("Parameters / Paramètres"));
  EXPECT_EQ(form_.Edit1->text(), LexifindDefaultFolder());
  EXPECT_EQ(form_.DirectoryOutline1->folder(), LexifindDefaultFolder());
  EXPECT_TRUE(form_.Memo3->toPlainText().startsWith("Quillane Zephyl "));
  EXPECT_FALSE(form_.Panel1->isVisible());
  EXPECT_TRUE(form_.Memo2->isVisible());
  EXPECT_EQ(form_.ListBox2->model()->rowCount(), 0);
  EXPECT_EQ(form_.ListBox2->geometry(), QRect(504, 72, 81, 225));
  EXPECT_EQ(form_.ListBox3->geometry(), form_.ListBox2->geometry());
  EXPECT_TRUE(form_.Button1->isDefault());  // drawn as the window's default button
  EXPECT_EQ(form_.focusWidget(), form_.Edit2);
  QList<QWidget*> tab_order;
  for (QWidget* w = form_.Edit2; tab_order.size() < 20; w = w->nextInFocusChain()) {
    if (w->focusPolicy() & Qt::TabFocus) tab_order << w;
    if (w->nextInFocusChain() == form_.Edit2) break;
  }
  EXPECT_EQ(tab_order,
            QList<QWidget*>({form_.Edit2, form_.Button1, form_.Button2, form_.DirectoryOutline1,
                             form_.Edit1, form_.Button3, form_.DriveComboBox1, form_.Memo3,
                             form_.Memo2, form_.ListBox2, form_.ListBox3}));
  // Creation order is stacking order: the panel above all, ListBox2 above ListBox3.
  const QObjectList& children = form_.children();
  EXPECT_EQ(children.indexOf(form_.Panel1), children.size() - 1);
  EXPECT_GT(children.indexOf(form_.ListBox2), children.indexOf(form_.ListBox3));
  EXPECT_TRUE(boxes_.isEmpty());
}

TEST_F(WindowTest, AnUnknownCodePageIsReportedOnceAtStart) {
  Settings settings;
  settings.codepage = "klingon-1";
  TForm1 other(settings, launcher_, [this] { return Volumes(); });
  ASSERT_EQ(boxes_.size(), 1);
  EXPECT_TRUE(boxes_[0].contains("klingon-1"));
}

TEST_F(WindowTest, SettingsWarningsAreShownInOneBoxAtStart) {
  Settings settings;
  settings.codepage = "UTF-16BE";
  settings.warnings = {"Réglages illisibles / Settings unreadable: /c/Quillane.conf (too large)"};
  TForm1 other(settings, launcher_, [this] { return Volumes(); });
  ASSERT_EQ(boxes_.size(), 1);
  const QStringList lines = boxes_[0].split('\n');
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0], U(settings.warnings[0].c_str()));
  EXPECT_TRUE(lines[1].startsWith(U("Réglage codepage non ANSI : « UTF-16BE »")));
}

TEST_F(WindowTest, FolderFieldTreeAndDriveFollowEachOther) {
  QSignalSpy changes(form_.DirectoryOutline1, &FolderTree::changed);
  const QString current = form_.DirectoryOutline1->current_folder();
  form_.Edit1->clear();  // an empty text sets nothing
  EXPECT_EQ(form_.DirectoryOutline1->folder(), LexifindDefaultFolder());

  QTest::keyClick(form_.Edit1, 'f');  // completed against the current folder
  EXPECT_EQ(form_.Edit1->text(), current + "/f");
  EXPECT_EQ(form_.Edit1->cursorPosition(), form_.Edit1->text().size());

  form_.Edit1->clear();
  QTest::keyClicks(form_.Edit1, Path("Fiches/"));   // keystroke by keystroke
  EXPECT_EQ(form_.Edit1->text(), Path("Fiches/"));  // the same folder: nothing rewritten
  EXPECT_EQ(form_.DirectoryOutline1->folder(), Path("Fiches"));
  QTest::keyClicks(form_.Edit1, "sous");
  EXPECT_EQ(form_.Edit1->text(), Path("Fiches/sous"));
  EXPECT_EQ(form_.DirectoryOutline1->current_folder(), Path("Fiches/sous"));

  changes.clear();
  Paste(Path("Fiches"));
  EXPECT_EQ(form_.DirectoryOutline1->folder(), Path("Fiches"));
  EXPECT_EQ(changes.count(), 1);
  Paste(Path("FICHES"));  // another folder on a case-sensitive disk: taken, case kept
  EXPECT_EQ(form_.Edit1->text(), Path("FICHES"));
  EXPECT_EQ(form_.DirectoryOutline1->folder(), Path("FICHES"));
  Paste(Path("nulle-part"));  // a folder that does not exist is accepted
  EXPECT_EQ(form_.Edit1->text(), Path("nulle-part"));
  EXPECT_EQ(form_.DirectoryOutline1->folder(), Path("nulle-part"));
  EXPECT_EQ(changes.count(), 3);
  EXPECT_EQ(form_.DriveComboBox1->drive(), form_.DirectoryOutline1->drive());

  // A click on a folder of the tree rewrites the field.
  form_.Button2Click();
  Paste(Path("Fiches"));
  const QPersistentModelIndex fiches = form_.DirectoryOutline1->currentIndex();
  QTRY_VERIFY(fiches.isValid() && form_.DirectoryOutline1->currentIndex().isValid());
  form_.DirectoryOutline1->expand(form_.DirectoryOutline1->currentIndex());
  const QAbstractItemModel* model = form_.DirectoryOutline1->model();
  QTRY_COMPARE(model->rowCount(form_.DirectoryOutline1->currentIndex()), 1);  // .cache left out
  const QModelIndex sous = model->index(0, 0, form_.DirectoryOutline1->currentIndex());
  QTest::mouseClick(form_.DirectoryOutline1->viewport(), Qt::LeftButton, {},
                    form_.DirectoryOutline1->visualRect(sous).center());
  EXPECT_EQ(form_.Edit1->text(), Path("Fiches/sous"));
  EXPECT_TRUE(boxes_.isEmpty());
}

TEST_F(WindowTest, ChoosingAnotherDriveMovesTheTreeAndTheField) {
  form_.Button2Click();
  ASSERT_EQ(form_.DriveComboBox1->drive(), "/");  // the tree's volume: nothing moved
  EXPECT_EQ(form_.Edit1->text(), LexifindDefaultFolder());
  QTest::keyClick(form_.DriveComboBox1, Qt::Key_Down);  // the user picks the other volume
  EXPECT_EQ(form_.DirectoryOutline1->folder(), Path("volume"));
  EXPECT_EQ(form_.Edit1->text(), Path("volume"));

  // A path pasted on another volume is taken as it is.
  Paste(Path("Fiches/sous"));
  EXPECT_EQ(form_.DirectoryOutline1->folder(), Path("Fiches/sous"));
  EXPECT_EQ(form_.DriveComboBox1->drive(), "/");
  Paste(Path("volume/allemand"));
  EXPECT_EQ(form_.Edit1->text(), Path("volume/allemand"));
  EXPECT_EQ(form_.DriveComboBox1->drive(), Path("volume"));
}

TEST_F(WindowTest, SearchesFromTheButtonAndFromEnter) {
  Paste(Path("Fiches"));
  Search("chat");
  const QString animaux = U("chat : cat (Animaux·") + Path("Fiches/animaux.fic") + U("¸)");
  const QString petits = U("chaton : kitten (Petits·") + Path("Fiches/sous/petits.fic") + U("¸)");
  EXPECT_EQ(MemoLines(), QStringList({U("Résultats de la recherche sur / Results for: chat."),
                                      animaux, petits}));
  EXPECT_EQ(form_.Label2->text(), U("2 résultats (sur 3 termes) / 2 results (over 3 terms):"));
  ASSERT_EQ(form_.ListBox2->model()->rowCount(), 3);
  EXPECT_EQ(form_.ListBox2->model()->index(0, 0).data().toString(),
            U("Double-clic pour ouvrir la fiche / Double-click to open the file."));
  EXPECT_EQ(form_.ListBox2->model()->index(2, 0).data().toString(), petits);
  EXPECT_TRUE(form_.Memo2->isVisible() && form_.ListBox2->isVisible());

  form_.Edit2->clear();
  QTest::keyClicks(form_.Edit2, "DOG");
  QTest::keyClick(form_.Edit2, Qt::Key_Return);
  EXPECT_EQ(MemoLines().size(), 2);
  EXPECT_EQ(form_.Label2->text(), U("1 résultats (sur 3 termes) / 1 results (over 3 terms):"));

  // Enter in the folder field searches too; on a focused push button it presses
  // that button.
  form_.Button2Click();
  form_.Edit2->setText("cat");
  QTest::keyClick(form_.Edit1, Qt::Key_Return);
  EXPECT_EQ(form_.Label2->text(), U("1 résultats (sur 3 termes) / 1 results (over 3 terms):"));
  form_.Panel1Click();
  form_.Button2->setFocus();
  QTest::keyClick(form_.Button2, Qt::Key_Return);
  EXPECT_TRUE(form_.Panel1->isVisible());
  EXPECT_EQ(form_.Label2->text(), U("1 résultats (sur 3 termes) / 1 results (over 3 terms):"));

  // A word that is not ASCII, typed with its text.
  form_.Panel1Click();
  form_.Edit2->setFocus();
  form_.Edit2->clear();
  QTest::sendKeyEvent(QTest::KeyAction::Click, form_.Edit2, Qt::Key_unknown, U("é"), {});
  QTest::keyClick(form_.Edit2, Qt::Key_Enter);
  EXPECT_EQ(MemoLines(), QStringList({U("Résultats de la recherche sur / Results for: é.")}));
  EXPECT_TRUE(boxes_.isEmpty());
}

TEST_F(WindowTest, ARootThatCannotBeEnteredShowsNoResultOfNoTerm) {
  Paste(Path("nulle-part"));
  Search("chat");
  EXPECT_EQ(MemoLines(), QStringList({U("Résultats de la recherche sur / Results for: chat.")}));
  ASSERT_EQ(form_.ListBox2->model()->rowCount(), 1);
  EXPECT_EQ(form_.Label2->text(), U("0 résultats (sur 0 termes) / 0 results (over 0 terms):"));
}

TEST_F(WindowTest, ASelectionWidensTheListAndAClickInTheMemoNarrowsIt) {
  Paste(Path("Fiches"));
  Search("chat");
  ClickItem(1);
  EXPECT_EQ(form_.ListBox2->geometry(), QRect(128, 72, 457, 225));
  QTest::mouseClick(form_.Memo2->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_EQ(form_.ListBox2->geometry(), QRect(504, 72, 81, 225));
  QTest::keyClick(form_.ListBox2, Qt::Key_Down);  // a selection by keys widens too
  EXPECT_EQ(form_.ListBox2->geometry(), QRect(128, 72, 457, 225));
  Search("chat");  // a search keeps the width
  EXPECT_EQ(form_.ListBox2->geometry(), QRect(128, 72, 457, 225));
}

TEST_F(WindowTest, TheFocusAloneDoesNotWidenTheListAKeyThatSelectsDoes) {
  Paste(Path("Fiches"));
  Search("chat");
  form_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form_));
  form_.Memo2->setFocus();
  QTest::keyClick(form_.Memo2, Qt::Key_Tab);  // Tab into the list: nothing selected
  ASSERT_EQ(QApplication::focusWidget(), form_.ListBox2);
  EXPECT_TRUE(form_.ListBox2->selectionModel()->selectedRows().isEmpty());
  EXPECT_EQ(form_.ListBox2->geometry(), QRect(504, 72, 81, 225));
  QTest::keyClick(form_.ListBox2, Qt::Key_Down);
  EXPECT_EQ(form_.ListBox2->selectionModel()->selectedRows().size(), 1);
  EXPECT_EQ(form_.ListBox2->geometry(), QRect(128, 72, 457, 225));

  // A click on the item already selected widens the list again.
  QTest::mouseClick(form_.Memo2->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
  ClickItem(1);
  EXPECT_EQ(form_.ListBox2->geometry(), QRect(128, 72, 457, 225));
}

TEST_F(WindowTest, DoubleClickOpensTheSelectedFicheOrShowsTheIndexError) {
  Paste(Path("Fiches"));
  Search("chat");
  QTest::mouseDClick(form_.ListBox2->viewport(), Qt::LeftButton, {}, QPoint(40, 200));
  EXPECT_EQ(boxes_, QStringList({"Indice de liste hors limites (-1)"}));
  EXPECT_TRUE(launcher_.started.empty());

  ClickItem(2, /*twice=*/true);
  const std::string fiche = temp_ / "Fiches/sous/petits.fic";
  ASSERT_EQ(launcher_.started.size(), 1u);
  EXPECT_EQ(launcher_.started[0], (std::vector<std::string>{"xdg-open", fiche}));
  EXPECT_EQ(form_.NomFichier, QString::fromStdString("xdg-open \"" + fiche + "\""));

  // With ListBox2 hidden, ListBox3 is what a double-click reaches; it opens the
  // item selected in ListBox2.
  form_.ListBox2->hide();
  QTest::mouseDClick(form_.ListBox3->viewport(), Qt::LeftButton, {}, QPoint(40, 100));
  EXPECT_EQ(launcher_.started.size(), 2u);
  EXPECT_EQ(boxes_.size(), 1);
}

// Out of descriptors, the search stops and the error box names the cause; the
// results of the last search stay hidden, none are shown as if complete.
TEST_F(WindowTest, SearchOutOfDescriptorsShowsTheCause) {
  if (kSanitizedBuild) GTEST_SKIP() << "the sanitizers need descriptors of their own";
  Paste(Path("Fiches"));
  rlimit saved;
  getrlimit(RLIMIT_NOFILE, &saved);
  // Below the lowest free descriptor: no folder or fiche can be opened.
  const int lowest_free = dup(0);
  close(lowest_free);
  rlimit low = saved;
  low.rlim_cur = static_cast<rlim_t>(lowest_free);
  setrlimit(RLIMIT_NOFILE, &low);
  Search("chat");
  setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(boxes_, QStringList({"Trop de fichiers ouverts / Too many open files."}));
  EXPECT_FALSE(form_.Memo2->isVisible());
}

// A fiche deleted since the search, or an editor that cannot be started: the
// error box says which.
TEST_F(WindowTest, DoubleClickShowsWhyTheFicheCannotBeOpened) {
  Paste(Path("Fiches"));
  Search("chat");
  const std::string fiche = temp_ / "Fiches/sous/petits.fic";
  std::filesystem::remove(fiche);
  ClickItem(2, /*twice=*/true);
  EXPECT_TRUE(launcher_.started.empty());
  ASSERT_EQ(boxes_.size(), 1);
  EXPECT_EQ(boxes_[0].toStdString(), "Impossible d'ouvrir le fichier " + fiche + ".");

  launcher_.starts = false;
  ClickItem(1, /*twice=*/true);
  ASSERT_EQ(boxes_.size(), 2);
  EXPECT_EQ(boxes_[1], "Impossible de lancer / Cannot start: xdg-open.");
}

TEST_F(WindowTest, ParametersPanelOpensAndClosesByItsBackgroundOrOk) {
  QTest::mouseClick(form_.Button2, Qt::LeftButton);
  EXPECT_TRUE(form_.Panel1->isVisible());
  form_.Button2Click();  // showing a shown panel changes nothing
  EXPECT_TRUE(form_.Panel1->isVisible());
  // A click on a control of the panel, the folder prompt included, leaves it open.
  QWidget* const controls[] = {form_.Label3, form_.Edit1, form_.DirectoryOutline1->viewport()};
  for (QWidget* control : controls) {
    QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(form_.Panel1->isVisible()) << control->metaObject()->className();
  }
  QTest::mouseClick(form_.Panel1, Qt::LeftButton, {}, QPoint(500, 355));
  EXPECT_FALSE(form_.Panel1->isVisible());
  form_.Button2Click();
  QTest::mouseClick(form_.Button3, Qt::LeftButton);
  EXPECT_FALSE(form_.Panel1->isVisible());
}

// A working folder removed under the program: Lexifind starts on its default
// fiches, which also complete relative folder texts, never "/".
TEST(StartFolderTest, ARemovedWorkingFolderGivesTheDefaultFiches) {
  TempFolder temp;
  const fs::path previous_folder = fs::current_path();
  const std::string gone = temp.MakeFolder("gone");
  fs::current_path(gone);
  fs::remove(gone);
  RecordingLauncher launcher;
  TForm1 form(Settings{}, launcher, [] { return std::vector<Volume>{{"/", ""}}; });
  fs::current_path(previous_folder);
  EXPECT_EQ(form.Edit1->text(), LexifindDefaultFolder());
  EXPECT_EQ(form.DirectoryOutline1->current_folder(), LexifindDefaultFolder());
}

// Screen readers get a name for every control a person uses, and a description
// for those that act; the folder tree offers only its name column.
TEST_F(WindowTest, EveryControlHasAnAccessibleName) {
  const struct Case {
    QWidget* control;
    const char* name;
    bool described;
  } cases[] = {
      {form_.Edit2, "Mot à rechercher / Word to find", true},
      {form_.Button1, "Rechercher ! / Search!", true},
      {form_.Button2, "Paramètres / Parameters", true},
      {form_.Memo2, "Résultats / Results", true},
      {form_.ListBox2, "Fiches des résultats / Result fiches", true},
      {form_.ListBox3, "Fiches des résultats / Result fiches", false},
      {form_.Memo3, "À propos / About", false},
      {form_.Label1, "Entrez le mot à rechercher / Enter the word to find:", false},
      {form_.Edit1, "Dossier de la recherche / Search folder", false},
      {form_.DirectoryOutline1, "Dossiers / Folders", true},
      {form_.Button3, "OK", true},
  };
  for (const Case& c : cases) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(c.control);
    ASSERT_NE(accessible, nullptr) << c.name;
    EXPECT_EQ(accessible->text(QAccessible::Name), U(c.name));
    EXPECT_EQ(accessible->text(QAccessible::Description).isEmpty(), !c.described) << c.name;
  }
  // The drive selector: Qt on Linux names a combo box by its value.
  QAccessibleInterface* drives = QAccessible::queryAccessibleInterface(form_.DriveComboBox1);
  EXPECT_EQ(drives->text(QAccessible::Name), form_.DriveComboBox1->currentText());
  EXPECT_EQ(drives->text(QAccessible::Description),
            U("Volume de l'arbre des dossiers / The folder tree's volume"));

  form_.Button2Click();
  Paste(Path("Fiches"));
  QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(form_.DirectoryOutline1);
  ASSERT_NE(tree->tableInterface(), nullptr);
  EXPECT_EQ(tree->tableInterface()->columnCount(), 1);
}

// Escape closes the parameters panel as "OK" does, from any of its controls.
TEST_F(WindowTest, EscapeClosesTheParametersPanel) {
  for (QWidget* control : std::initializer_list<QWidget*>{form_.Edit1, form_.DirectoryOutline1,
                                                          form_.DriveComboBox1, form_.Button3}) {
    form_.Button2Click();
    control->setFocus();
    QTest::keyClick(control, Qt::Key_Escape);
    EXPECT_FALSE(form_.Panel1->isVisible()) << control->accessibleName().toStdString();
  }
  const QString folder = form_.Edit1->text();
  QTest::keyClick(form_.Edit2, Qt::Key_Escape);  // with the panel closed: nothing
  EXPECT_FALSE(form_.Panel1->isVisible());
  EXPECT_EQ(form_.Edit1->text(), folder);
}

}  // namespace
}  // namespace quillane::lexifind
