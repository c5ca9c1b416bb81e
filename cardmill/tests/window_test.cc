#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "cardmill/Unit1.h"
#include "cardmill/gauge.h"
#include "desktop/drive_selector.h"
#include "desktop/error_box.h"
#include "desktop/folder_tree.h"
#include "testing/anki_package_builder.h"
#include "testing/kvtml_bytes.h"
#include "testing/qt_print.h"
#include "testing/recording_launcher.h"
#include "testing/temp_folder.h"

namespace quillane::cardmill {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;

const std::string kKvtml = OldKvtmlBytes("Voc", {{"bonjour", "hello"}});
constexpr char kFicheList[] = "http://localhost/wikini/wakka.php?wiki=ListeFiches";

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

// Records every percentage the gauge paints, and can act at a given progress
// (the run gives no other chance to step in between two files).
class PaintRecorder : public QObject {
 public:
  explicit PaintRecorder(Gauge* gauge) : gauge_(gauge) { gauge->installEventFilter(this); }
  std::function<void(int64_t progress)> on_paint;
  QStringList painted;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      painted << gauge_->Text();
      if (on_paint) on_paint(gauge_->progress());
    }
    return false;
  }

 private:
  Gauge* gauge_;
};

// A window started in a working folder whose name has capitals and an accent,
// on two volumes: "/" and a folder of the temporary tree standing in for a USB
// stick. The error box and the launcher are replaced by recorders.
class WindowTest : public testing::Test {
 protected:
  WindowTest()
      : work_(temp_.MakeFolder("Mes Fiches Été")),
        usb_(temp_.MakeFolder("usb")),
        previous_hook_(
            SetErrorBoxHook([this](const QString&, const QString& text) { boxes_ << text; })),
        previous_folder_(fs::current_path()) {
    fs::current_path(work_);
    form_ = std::make_unique<TForm1>(settings_, launcher_, [this] {
      return std::vector<Volume>{{"/", ""}, {Q(usb_), "USB"}};
    });
    form_->show();
    form_->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  }
  ~WindowTest() override {
    form_.reset();
    fs::current_path(previous_folder_);
    SetErrorBoxHook(previous_hook_);
  }

  void Type(const QString& text) {
    form_->TntEdit1->clear();
    QTest::sendKeyEvent(QTest::KeyAction::Click, form_->TntEdit1, Qt::Key_unknown, text, {});
  }
  void PickDrive(int index) {
    form_->DriveComboBox1->setCurrentIndex(index);
    emit form_->DriveComboBox1->activated(index);
  }

  TempFolder temp_;
  const std::string work_;
  const std::string usb_;
  QStringList boxes_;
  ErrorBoxHook previous_hook_;
  fs::path previous_folder_;
  Settings settings_;
  RecordingLauncher launcher_;
  std::unique_ptr<TForm1> form_;
};

TEST_F(WindowTest, StartsOnTheWorkingFolderAndEnterConvertsIt) {
  EXPECT_EQ(form_->windowTitle(), "Zephyl Cardmill");
  EXPECT_EQ(form_->TntEdit1->text(), Q(work_));  // letter case and accent kept
  EXPECT_EQ(form_->DirectoryOutline1->folder(), Q(work_));
  EXPECT_EQ(form_->DriveComboBox1->drive(), "/");
  EXPECT_EQ(form_->focusWidget(), form_->TntEdit1);
  EXPECT_EQ(form_->Gauge1->Text(), "0%");
  EXPECT_TRUE(form_->Memo1->toPlainText().contains("Cardmill"));
  // Tab goes through the controls in their order, the memo included.
  QWidget* const tab_order[] = {form_->TntBitBtn1, form_->Memo1, form_->DriveComboBox1,
                                form_->DirectoryOutline1, form_->TntEdit1};
  for (QWidget* next : tab_order) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), next);
  }

  temp_.Write("Mes Fiches Été/b.kvtml", kKvtml);
  temp_.Write("Mes Fiches Été/A.kvtml", kKvtml);
  QTest::keyClick(form_->Memo1, Qt::Key_Return);  // the memo takes Enter itself
  EXPECT_FALSE(fs::exists(work_ + "/A.fic"));

  PaintRecorder recorder(form_->Gauge1);
  QTest::keyClick(form_->TntEdit1, Qt::Key_Return);
  EXPECT_TRUE(fs::exists(work_ + "/A.fic"));
  EXPECT_TRUE(fs::exists(work_ + "/b.fic"));
  EXPECT_EQ(form_->Gauge1->Text(), "100%");
  // Painted at once for each file, within the run.
  EXPECT_THAT(recorder.painted, ElementsAre("50%", "100%"));
  EXPECT_TRUE(boxes_.isEmpty());
}

TEST_F(WindowTest, ConvertsTheTypedFolderOrElseTheFolderListedLast) {
  temp_.Write("Vocabulaire/voc.kvtml", kKvtml);
  Type(Q(temp_ / "Vocabulaire"));
  QTest::mouseClick(form_->TntBitBtn1, Qt::LeftButton);
  EXPECT_TRUE(fs::exists(temp_ / "Vocabulaire/voc.fic"));
  EXPECT_EQ(form_->Gauge1->Text(), "100%");
  EXPECT_EQ(form_->DirectoryOutline1->folder(), Q(work_));  // the tree does not follow

  // A folder without KVTML files: the gauge goes back to 0 of 0.
  Type(Q(usb_));
  QTest::mouseClick(form_->TntBitBtn1, Qt::LeftButton);
  EXPECT_EQ(form_->Gauge1->Text(), "0%");
  EXPECT_EQ(form_->Gauge1->maximum(), 0);

  // An empty text, or one naming nothing, converts the folder listed last.
  temp_.Write("usb/cle.kvtml", kKvtml);
  for (const QString& text : {QString(), Q(temp_ / "nulle-part")}) {
    Type(text);
    QTest::mouseClick(form_->TntBitBtn1, Qt::LeftButton);
  }
  EXPECT_TRUE(fs::exists(usb_ + "/cle.fic"));
  EXPECT_TRUE(fs::exists(usb_ + "/cle+.fic"));
  EXPECT_TRUE(boxes_.isEmpty());
}

// 20,000 KVTML files converted on every CPU, the fiche name of the one in the
// middle taken by a folder: the fiches before it are written, none after it,
// and the gauge stays on the failing file.
TEST_F(WindowTest, AFolderTakingAFicheNameInTheMiddleStopsTheRunThere) {
  constexpr int kFiles = 20'000;
  for (int i = 0; i < kFiles; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Mes Fiches Été/v%05d.kvtml", i);
    temp_.Write(name, kKvtml);
  }
  fs::create_directory(work_ + "/v10000.fic");
  PaintRecorder recorder(form_->Gauge1);
  QTest::mouseClick(form_->TntBitBtn1, Qt::LeftButton);
  EXPECT_THAT(boxes_, ElementsAre(Q("Impossible de créer le fichier " + work_ + "/v10000.fic.")));
  EXPECT_EQ(form_->Gauge1->progress(), 10'001);  // the failing file counts
  EXPECT_EQ(form_->Gauge1->maximum(), kFiles);
  EXPECT_EQ(form_->Gauge1->Text(), "50%");
  ASSERT_FALSE(recorder.painted.isEmpty());
  EXPECT_EQ(recorder.painted.back(), "50%");
  int fiches = 0;
  for (const auto& entry : fs::directory_iterator(work_)) {
    const std::string name = entry.path().filename().string();
    if (!name.ends_with(".fic") || name == "v10000.fic") continue;
    ++fiches;
    EXPECT_LT(name, "v10000") << "written after the failure";
  }
  EXPECT_EQ(fiches, 10'000);
  EXPECT_TRUE(fs::is_empty(work_ + "/v10000.fic"));
}

TEST_F(WindowTest, AKvtmlFileThatCannotBeReadShowsTheErrorAndKeepsTheGauge) {
  for (const char* name : {"a.kvtml", "b.kvtml", "c.kvtml"}) {
    temp_.Write(std::string("Mes Fiches Été/") + name, kKvtml);
  }
  // Listed as a file, but reading it fails (EIO).
  fs::remove(work_ + "/b.kvtml");
  fs::create_symlink("/proc/self/mem", work_ + "/b.kvtml");
  QTest::mouseClick(form_->TntBitBtn1, Qt::LeftButton);
  EXPECT_THAT(boxes_, ElementsAre(Q("Impossible d'ouvrir le fichier " + work_ + "/b.kvtml.")));
  EXPECT_EQ(form_->Gauge1->Text(), "66%");
  EXPECT_TRUE(fs::exists(work_ + "/a.fic"));  // written before the failure: stays
  EXPECT_FALSE(fs::exists(work_ + "/c.fic"));
  EXPECT_EQ(form_->TntEdit1->text(), Q(work_));
}

TEST_F(WindowTest, PackagesConvertBesideKvtmlFilesAndAnUnreadableOneShowsTheError) {
  const TestCollection deck = {{{1, "Langues::Allemand"}}, {{1, {"<b>Hund</b>", "chien"}, {{1}}}}};
  temp_.Write("Mes Fiches Été/a.apkg", AnkiPackageBytes(3, deck));
  temp_.Write("Mes Fiches Été/b.kvtml", kKvtml);
  temp_.Write("Mes Fiches Été/c.APKG", "PK\x03\x04 cut short");
  temp_.Write("Mes Fiches Été/d.kvtml", kKvtml);
  PaintRecorder recorder(form_->Gauge1);
  QTest::mouseClick(form_->TntBitBtn1, Qt::LeftButton);
  EXPECT_THAT(recorder.painted, testing::IsSupersetOf({"25%", "50%", "75%"}));
  EXPECT_EQ(form_->Gauge1->Text(), "75%");
  EXPECT_THAT(boxes_, ElementsAre(Q("Paquet Anki illisible / Unreadable Anki package: " + work_ +
                                    "/c.APKG (zip archive: Not a zip archive)")));
  EXPECT_TRUE(fs::exists(work_ + "/a/Langues/Allemand.fic"));
  EXPECT_TRUE(fs::exists(work_ + "/b.fic"));
  EXPECT_FALSE(fs::exists(work_ + "/c"));
  EXPECT_FALSE(fs::exists(work_ + "/d.fic"));
}

// A click on a label, or the press action that screen readers offer for it,
// opens the page; the labels take no focus (the tab order is checked above).
TEST_F(WindowTest, EveryLabelOpensTheFicheListPage) {
  const std::vector<std::string> open_page = {"xdg-open", kFicheList};
  for (QLabel* label : {form_->Label1, form_->Label3, form_->Label4, form_->Label5}) {
    EXPECT_EQ(label->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(label->focusPolicy(), Qt::NoFocus);
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_THAT(launcher_.started, ElementsAre(open_page));

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(label);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::StaticText);
    QAccessibleActionInterface* actions = accessible->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_THAT(launcher_.started, ElementsAre(open_page, open_page));
    launcher_.started.clear();
  }
  EXPECT_TRUE(boxes_.isEmpty());
}

TEST(FicheListAddress, TakesOnlyAHostFromTheSetting) {
  const struct {
    const char* host;
    const char* address;  // empty: refused
  } cases[] = {
      {"localhost", kFicheList},
      {"Fiches.Example.org", "http://fiches.example.org/wikini/wakka.php?wiki=ListeFiches"},
      {"192.168.1.20", "http://192.168.1.20/wikini/wakka.php?wiki=ListeFiches"},
      {"::1", "http://[::1]/wikini/wakka.php?wiki=ListeFiches"},
      {"zéphyl.fr", "http://xn--zphyl-bsa.fr/wikini/wakka.php?wiki=ListeFiches"},
      {"", ""},
      {"evil.org/x?wiki=", ""},
      {"user@evil.org", ""},
      {"evil.org#", ""},
      {"a b", ""},
      {"\"evil.org", ""},
      {"evil.org:8080", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FicheListAddress(c.host), QString::fromUtf8(c.address)) << c.host;
  }
}

TEST_F(WindowTest, UnusableSettingsWarnOnceAndOpenNoPage) {
  settings_.web_host = "evil.org/\" --x";
  settings_.codepage = "pas-une-page";
  settings_.warnings = {"Ligne de réglages ignorée / Settings line ignored: /c/Quillane.conf:2"};
  TForm1 form(settings_, launcher_);
  ASSERT_EQ(boxes_.size(), 1);  // every warning in one box, a line each
  const QStringList lines = boxes_[0].split('\n');
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0], QString::fromUtf8(settings_.warnings[0]));
  EXPECT_TRUE(lines[1].contains("pas-une-page"));
  QTest::mouseClick(form.Label1, Qt::LeftButton);
  EXPECT_TRUE(launcher_.started.empty());
}

TEST_F(WindowTest, DriveTreeAndFieldFollowEachOther) {
  PickDrive(1);  // the USB stick: the tree moves to its top folder, the field follows
  EXPECT_EQ(form_->DirectoryOutline1->drive(), Q(usb_));
  EXPECT_EQ(form_->TntEdit1->text(), Q(usb_));

  Type("typed");  // the field has no change handler
  PickDrive(1);   // the drive already shown changes nothing
  EXPECT_EQ(form_->TntEdit1->text(), "typed");
  EXPECT_EQ(form_->DirectoryOutline1->folder(), Q(usb_));

  PickDrive(0);
  EXPECT_EQ(form_->TntEdit1->text(), "/");

  // A click on a folder of the tree writes its path into the field.
  temp_.MakeFolder("usb/Lecons");
  FolderTree* tree = form_->DirectoryOutline1;
  tree->SetFolder(Q(usb_));
  QTRY_VERIFY(tree->currentIndex().isValid() && tree->model()->rowCount(tree->currentIndex()) == 1);
  tree->expand(tree->currentIndex());
  const QModelIndex lecons = tree->model()->index(0, 0, tree->currentIndex());
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(lecons).center());
  EXPECT_EQ(form_->TntEdit1->text(), Q(usb_ + "/Lecons"));
}

// A working folder removed under the program: Cardmill starts on the home
// folder, or, without a usable one, on an empty field; an empty field with no
// folder listed before is the folder error and writes nothing, never in "/".
TEST(StartFolderTest, ARemovedWorkingFolderGivesTheHomeFolderOrNone) {
  TempFolder temp;
  const std::string home = temp.MakeFolder("home");
  const fs::path previous_folder = fs::current_path();
  const char* previous_home = std::getenv("HOME");
  const std::string saved_home = previous_home ? previous_home : "";
  QStringList boxes;
  const ErrorBoxHook previous_hook =
      SetErrorBoxHook([&](const QString&, const QString& text) { boxes << text; });
  RecordingLauncher launcher;
  struct Case {
    std::string home;
    QString field;
  } cases[] = {{home, Q(home)}, {temp / "missing", ""}, {"relative", ""}};
  for (const Case& c : cases) {
    const std::string gone = temp.MakeFolder("gone");
    fs::current_path(gone);
    fs::remove(gone);
    setenv("HOME", c.home.c_str(), 1);
    TForm1 form(Settings{}, launcher, [] { return std::vector<Volume>{{"/", ""}}; });
    EXPECT_EQ(form.TntEdit1->text(), c.field) << c.home;
    EXPECT_EQ(form.FileListBox1, c.field.toStdString()) << c.home;
    if (c.field.isEmpty()) {
      boxes.clear();
      form.TntEdit1->setText("relative");
      form.Button1Click();
      EXPECT_EQ(boxes, QStringList{"Dossier introuvable ou inaccessible / Folder not found or "
                                   "not accessible: relative."});
    }
  }
  setenv("HOME", saved_home.c_str(), 1);
  fs::current_path(previous_folder);
  SetErrorBoxHook(previous_hook);
}

// Screen readers get a name for every control a person uses, a description for
// those that act, and the gauge as a progress bar with its value.
TEST_F(WindowTest, EveryControlHasAnAccessibleNameAndTheGaugeItsValue) {
  const QString page_description =
      QString::fromUtf8("Ouvre la page de la liste des fiches / Opens the fiche list web page");
  const struct Case {
    QWidget* control;
    QString name;
    QString description;  // "?": any, but not none
  } cases[] = {
      {form_->Label1, form_->Label1->text(), page_description},
      {form_->Label3, form_->Label3->text(), page_description},
      {form_->Label4, form_->Label4->text(), page_description},
      {form_->Label5, form_->Label5->text(), page_description},
      {form_->TntEdit1, QString::fromUtf8("Dossier à convertir / Folder to convert"), ""},
      {form_->TntBitBtn1, "Convertir / Convert", "?"},
      {form_->Memo1, QString::fromUtf8("À propos / About"), ""},
      {form_->DriveComboBox1, form_->DriveComboBox1->currentText(),  // Qt's name on Linux
       QString::fromUtf8("Volume de l'arbre des dossiers / The folder tree's volume")},
      {form_->DirectoryOutline1, "Dossiers / Folders", "?"},
  };
  for (const Case& c : cases) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(c.control);
    ASSERT_NE(accessible, nullptr) << c.name.toStdString();
    EXPECT_EQ(accessible->text(QAccessible::Name), c.name);
    const QString description = accessible->text(QAccessible::Description);
    if (c.description == "?") {
      EXPECT_FALSE(description.isEmpty()) << c.name.toStdString();
    } else {
      EXPECT_EQ(description, c.description);
    }
  }
  QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(form_->DirectoryOutline1);
  ASSERT_NE(tree->tableInterface(), nullptr);
  EXPECT_EQ(tree->tableInterface()->columnCount(), 1);

  form_->Gauge1->SetProgress(2, 5);
  QAccessibleInterface* gauge = QAccessible::queryAccessibleInterface(form_->Gauge1);
  ASSERT_NE(gauge, nullptr);
  EXPECT_EQ(gauge->role(), QAccessible::ProgressBar);
  EXPECT_EQ(gauge->text(QAccessible::Name), "Conversion");
  EXPECT_EQ(gauge->text(QAccessible::Value), "40 %");
  ASSERT_NE(gauge->valueInterface(), nullptr);
  EXPECT_EQ(gauge->valueInterface()->currentValue().toInt(), 40);
  EXPECT_EQ(gauge->valueInterface()->maximumValue().toInt(), 100);
}

}  // namespace
}  // namespace quillane::cardmill
