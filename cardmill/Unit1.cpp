#include "cardmill/Unit1.h"

#include <QAccessibleWidget>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <cstdlib>
#include <optional>

#include "cardmill/gauge.h"
#include "desktop/about_text.h"
#include "desktop/accessible.h"
#include "desktop/drive_selector.h"
#include "desktop/error_box.h"
#include "desktop/folder_tree.h"
#include "desktop/pixel_style.h"
#include "desktop/svg_icon.h"
#include "platform/path.h"

namespace quillane::cardmill {

TForm1* Form1 = nullptr;

namespace {

// The working folder; when it cannot be read, the user's home folder if it can
// be entered; else none.
std::string StartFolder(FileSystem& file_system) {
  if (std::optional<std::string> working_folder = file_system.WorkingFolder()) {
    return *working_folder;
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') return {};
  std::string folder = NormalPath(home, "/");
  return file_system.OpenFolder(folder) ? folder : std::string();
}

// Screen readers see each label of the window (the four that open the fiche
// list page) as static text with the press action, which does what a click
// does. The labels still take no focus: the tab order stays the form's.
class PageLabelAccessible : public QAccessibleWidget {
 public:
  explicit PageLabelAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

  QStringList actionNames() const override {
    return QAccessibleWidget::actionNames() << pressAction();
  }
  void doAction(const QString& action) override {
    if (action != pressAction()) return QAccessibleWidget::doAction(action);
    static_cast<TForm1*>(widget()->parentWidget())->Label1Click();
  }

  static QAccessibleInterface* For(const QString&, QObject* object) {
    auto* label = qobject_cast<QLabel*>(object);
    if (label == nullptr || qobject_cast<TForm1*>(label->parentWidget()) == nullptr) return nullptr;
    return new PageLabelAccessible(label);
  }
};

}  // namespace

QString FicheListAddress(const std::string& web_host) {
  QUrl url;
  url.setScheme("http");
  // Strict: a host with "/", "?", "@", ":" (but in an IPv6 address) or a blank
  // is refused rather than repaired.
  url.setHost(QString::fromStdString(web_host), QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) return {};
  url.setPath("/wikini/wakka.php");
  url.setQuery("wiki=ListeFiches");
  return url.toString(QUrl::FullyEncoded);
}

TForm1::TForm1(const Settings& settings, Launcher& launcher, VolumeSource volumes,
               FileSystem* file_system, QWidget* parent)
    : QWidget(parent),
      file_system_(file_system ? *file_system : posix_file_system_),
      FileListBox1(StartFolder(file_system_)),
      settings_(settings),
      text_setup_(OpenTextSetup(settings)),
      setup_(ConvertSetupFor(file_system_, text_setup_.code_page,
                             Collation(text_setup_.collation_locale), FileListBox1)),
      launcher_(launcher) {
  setWindowTitle("Zephyl Cardmill");
  // The client area of a 600 x 438 Win32 window; the desktop adds its own frame.
  resize(592, 411);
  move(QGuiApplication::primaryScreen()->availableGeometry().center() - rect().center());
  setFont(PixelFont(11));  // stands in for MS Sans Serif
  setAutoFillBackground(true);
  SetColor(this, QPalette::Window, Qt::black);
  // Before the labels exist, so that no screen reader sees them otherwise.
  static const bool labels_pressable = [] {
    QAccessible::installFactory(PageLabelAccessible::For);
    return true;
  }();
  (void)labels_pressable;
  CreateControls(std::move(volumes));
  // While the window is built the tree takes the start folder and reports it
  // into the folder field.
  DirectoryOutline1->SetFolder(QFile::decodeName(FileListBox1.c_str()));
  TntEdit1->setFocus();
  const std::string warnings = StartWarnings(settings_, text_setup_);
  if (!warnings.empty()) ShowErrorBox(warnings);
}

TForm1::~TForm1() = default;

QLabel* TForm1::CreateLabel(const char* caption, const QRect& place, bool italic) {
  auto* label = new QLabel(QString::fromUtf8(caption), this);
  label->setGeometry(place);
  label->setFont(PixelFont(11, italic));  // stands in for Arial
  SetColor(label, QPalette::WindowText, Qt::white);
  label->setCursor(Qt::PointingHandCursor);
  label->installEventFilter(this);
  return label;
}

void TForm1::CreateControls(VolumeSource volumes) {
  Label4 = CreateLabel("Click on the \"Convert\" button, they will be converted to *.fic files",
                       {5, 64, 312, 14},
                       /*italic=*/true);
  Label5 = CreateLabel(
      "Cliquez sur le bouton \"Convertir\", et elles seront converties en fichiers *.fic.",
      {5, 48, 363, 14}, /*italic=*/false);
  Label1 = CreateLabel(
      "Choisissez un dossier où vous avez enregistré des fiches Kvhtml venant de KWordQuizz  :",
      {5, 8, 441, 14}, /*italic=*/false);

  Gauge1 = new Gauge(this);
  Gauge1->setGeometry(8, 80, 249, 23);

  Label3 = CreateLabel("Choose a folder where you have saved kvhtml files coming from KWordQuizz :",
                       {5, 24, 384, 14}, /*italic=*/true);

  TntEdit1 = new QLineEdit(this);
  TntEdit1->setGeometry(88, 104, 281, 22);
  TntEdit1->setFont(PixelFont(11));  // stands in for Arial

  TntBitBtn1 = new QPushButton("Convertir / Convert", this);
  TntBitBtn1->setGeometry(256, 80, 113, 23);
  TntBitBtn1->setFont(PixelFont(9));  // stands in for Small Fonts
  TntBitBtn1->setIcon(SvgIcon(":/quillane/icons/convert-arrow.svg", {{16, 16}}));
  TntBitBtn1->setIconSize({16, 16});
  // Drawn as the default button; Enter in the window is wired in keyPressEvent.
  TntBitBtn1->setDefault(true);
  connect(TntBitBtn1, &QPushButton::clicked, this, &TForm1::Button1Click);

  Memo1 = new QPlainTextEdit(this);
  Memo1->setGeometry(376, 80, 209, 329);
  Memo1->setFont(PixelFont(9));  // stands in for Small Fonts
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setTabChangesFocus(true);  // Tab goes on to the next control, as in a memo
  Memo1->setPlainText(AboutText("Cardmill",
                                "conversion des fichiers KVTML de KWordQuiz en fiches (*.fic)",
                                ContactLine::kOrigin));

  // The selector shows the tree's volume, so the tree is built first; the tree
  // still lies above the selector, as it was created after it on the form.
  DirectoryOutline1 = new FolderTree(file_system_, QFile::decodeName(FileListBox1.c_str()),
                                     std::move(volumes), this);
  DirectoryOutline1->setGeometry(8, 122, 361, 287);
  connect(DirectoryOutline1, &FolderTree::changed, this, &TForm1::DirectoryOutline1Change);

  DriveComboBox1 = new DriveSelector(DirectoryOutline1, this);
  DriveComboBox1->setGeometry(8, 104, 81, 19);
  DriveComboBox1->stackUnder(DirectoryOutline1);
  connect(DriveComboBox1, &DriveSelector::changed, this, &TForm1::DriveComboBox1Change);

  DescribeControls();

  QWidget::setTabOrder(TntEdit1, TntBitBtn1);
  QWidget::setTabOrder(TntBitBtn1, Memo1);
  QWidget::setTabOrder(Memo1, DriveComboBox1);
  QWidget::setTabOrder(DriveComboBox1, DirectoryOutline1);
}

void TForm1::Button1Click() {
  RunHandler([this] {
    setup_.current_folder = QFile::encodeName(DirectoryOutline1->current_folder()).toStdString();
    ConvertObserver observer;
    observer.progress = [this](size_t done, size_t total) {
      Gauge1->SetProgress(static_cast<int64_t>(done), static_cast<int64_t>(total));
    };
    ConvertKvtmlFolder(QFile::encodeName(TntEdit1->text()).toStdString(), setup_, FileListBox1,
                       observer);
  });
}

void TForm1::Label1Click() {
  const QString address = FicheListAddress(settings_.web_host);
  if (!address.isEmpty()) launcher_.Start({"xdg-open", address.toStdString()});
}

void TForm1::DriveComboBox1Change() { DirectoryOutline1->SetDrive(DriveComboBox1->drive()); }

void TForm1::DirectoryOutline1Change() { TntEdit1->setText(DirectoryOutline1->folder()); }

// A click on a label: the left button released over the label it was pressed on.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease &&
      (watched == Label1 || watched == Label3 || watched == Label4 || watched == Label5)) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const auto* label = static_cast<QLabel*>(watched);
    if (mouse->button() == Qt::LeftButton && label->rect().contains(mouse->position().toPoint())) {
      Label1Click();
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TForm1::DescribeControls() {
  for (QLabel* label : {Label1, Label3, Label4, Label5}) {
    SetAccessible(label, label->text().toUtf8().constData(),
                  "Ouvre la page de la liste des fiches / Opens the fiche list web page");
  }
  SetAccessible(Gauge1, "Conversion");
  SetAccessible(TntEdit1, "Dossier à convertir / Folder to convert");
  SetAccessible(TntBitBtn1, "Convertir / Convert",
                "Convertit chaque fichier KVTML du dossier en fiche / Converts each KVTML file of "
                "the folder into a fiche");
  SetAccessible(Memo1, "À propos / About");
  SetAccessible(DirectoryOutline1, "Dossiers / Folders",
                "Un clic choisit le dossier à convertir / A click chooses the folder to convert");
}

void TForm1::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    Button1Click();
  } else {
    QWidget::keyPressEvent(event);
  }
}

}  // namespace quillane::cardmill
