#include "lexifind/Unit1.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <utility>

#include "desktop/about_text.h"
#include "desktop/accessible.h"
#include "desktop/drive_selector.h"
#include "desktop/error_box.h"
#include "desktop/folder_tree.h"
#include "desktop/line_memo.h"
#include "desktop/pixel_style.h"
#include "platform/path.h"
#include "quillane_version.h"
#include "search/open_result_fiche.h"

namespace quillane::lexifind {

TForm1* Form1 = nullptr;

namespace {

QString ToQString(std::u16string_view text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

std::u16string ToU16(const QString& text) {
  return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), text.size());
}

// A label in white on the black form; like every label it sizes itself to its
// caption, so that Liberation Sans, wider than MS Sans Serif, cuts nothing off.
QLabel* WhiteLabel(const char* text, QRect place, QWidget* parent) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->setGeometry(place);
  label->adjustSize();
  SetColor(label, QPalette::WindowText, Qt::white);
  return label;
}

// List items of a fixed height, as list boxes draw them.
class FixedHeightItems : public QStyledItemDelegate {
 public:
  FixedHeightItems(int height, QObject* parent) : QStyledItemDelegate(parent), height_(height) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), height_);
  }

 private:
  int height_;
};

// Keeps the window painted while a search runs: paint and other non-input events,
// at most every 50 ms; clicks and keys wait until the search ends.
class PaintWhileBusy {
 public:
  PaintWhileBusy() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    clock_.start();
  }
  ~PaintWhileBusy() { QApplication::restoreOverrideCursor(); }
  void operator()() {
    if (clock_.elapsed() < 50) return;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    clock_.restart();
  }

 private:
  QElapsedTimer clock_;
};

}  // namespace

// The result file list (ListBox2) as a view of ListBox1: the hint line, then the
// results. Empty before the first search.
class ResultFileListModel : public QAbstractListModel {
 public:
  ResultFileListModel(const ResultList* list, QObject* parent)
      : QAbstractListModel(parent), list_(list) {}

  void Reset(bool filled) {
    beginResetModel();
    filled_ = filled;
    endResetModel();
  }
  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() || !filled_ ? 0 : static_cast<int>(list_->FileListCount());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole) return {};
    return ToQString(list_->FileListItem(index.row()));
  }

 private:
  const ResultList* list_;
  bool filled_ = false;
};

QString LexifindDefaultFolder() {
  const QString installed = QFile::decodeName(
      NormalPath(QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString() +
                     "/../share/quillane/fiches",
                 "/")
          .c_str());
  return QFileInfo(installed).isDir() ? installed : QStringLiteral(QUILLANE_SAMPLE_FICHES);
}

QString TForm1::StartFolder() {
  const std::optional<std::string> working_folder = file_system_.WorkingFolder();
  return working_folder ? QFile::decodeName(working_folder->c_str()) : LexifindDefaultFolder();
}

TForm1::TForm1(const Settings& settings, Launcher& launcher, VolumeSource volumes,
               FileSystem* file_system, QWidget* parent)
    : QWidget(parent),
      settings_(settings),
      text_setup_(OpenTextSetup(settings)),
      collation_(text_setup_.collation_locale),
      launcher_(launcher),
      file_system_(file_system ? *file_system : posix_file_system_) {
  setWindowTitle("Recherche dans les fiches Zephyl Language");
  // The client area of a 600 x 409 Win32 window; the desktop adds its own frame.
  resize(592, 382);
  move(QGuiApplication::primaryScreen()->availableGeometry().center() - rect().center());
  setFont(PixelFont(11));
  setAutoFillBackground(true);
  SetColor(this, QPalette::Window, Qt::black);
  CreateControls(std::move(volumes));
  // While the window is built the tree reports the start folder to the field.
  DirectoryOutline1->SetFolder(StartFolder());
  FormCreate();
  Edit2->setFocus();
}

TForm1::~TForm1() = default;

void TForm1::CreateControls(VolumeSource volumes) {
  Label1 =
      WhiteLabel("Entrez le mot à rechercher / Enter the word to find:", {8, 8, 239, 13}, this);
  Label2 = WhiteLabel("", {8, 56, 93, 13}, this);
  Label2->setText(ToQString(kNoSearchCaption));
  Label2->adjustSize();

  Memo3 = new QPlainTextEdit(this);
  Memo3->setGeometry(8, 304, 577, 73);
  Memo3->setFont(PixelFont(9));     // stands in for Small Fonts
  Memo3->setTabChangesFocus(true);  // a memo takes no Tab: it moves the focus on
  Memo3->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo3->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo3->setPlainText(AboutText("Lexifind", "recherche de vocabulaire dans les fiches (*.fic)",
                                ContactLine::kRemarks));

  Button1 = new QPushButton(QString::fromUtf8("Rechercher ! / Search!"), this);
  // Its font is white on the form, but a Win32 push button draws its caption in the
  // system's button text colour: shown as a person saw it.
  Button1->setGeometry(264, 24, 145, 21);
  // Drawn as the default button; Enter in the window is wired in keyPressEvent.
  Button1->setDefault(true);
  connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);

  Button2 = new QPushButton(QString::fromUtf8("Parameters / Paramètres"), this);
  Button2->setGeometry(432, 24, 153, 21);
  connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);

  Edit2 = new QLineEdit(this);
  Edit2->setGeometry(8, 24, 257, 21);

  Memo2 = new LineMemo(this);
  Memo2->setGeometry(8, 72, 497, 225);
  Memo2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  auto* corner = new QWidget(Memo2);  // the square between the bars, not the form's black
  corner->setAutoFillBackground(true);
  SetColor(corner, QPalette::Window, QApplication::palette().color(QPalette::Button));
  Memo2->setCornerWidget(corner);
  Memo2->viewport()->installEventFilter(this);

  auto list_box = [this](int item_height) {
    auto* list = new QListView(this);
    list->setGeometry(504, 72, 81, 225);
    list->setEditTriggers(QListView::NoEditTriggers);
    list->setUniformItemSizes(true);
    list->setItemDelegate(new FixedHeightItems(item_height, list));
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setTextElideMode(Qt::ElideNone);  // a list box cuts its items off at its edge
    list->viewport()->installEventFilter(this);
    return list;
  };
  ListBox3 = list_box(14);
  ListBox3->setFont(PixelFont(11));  // stands in for Arial
  ListBox2 = list_box(13);
  result_files_ = new ResultFileListModel(&ListBox1, this);
  ListBox2->setModel(result_files_);
  // A click on an item, or a selection moved by keys; not the focus coming in,
  // which makes the first item current without selecting it.
  connect(ListBox2, &QListView::clicked, this, &TForm1::ListBox2Click);
  connect(ListBox2->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &TForm1::ListBox2Click);

  CreatePanel(std::move(volumes));
  DescribeControls();

  QWidget::setTabOrder(Edit2, Button1);
  QWidget::setTabOrder(Button1, Button2);
  QWidget::setTabOrder(Button2, DirectoryOutline1);
  QWidget::setTabOrder(DirectoryOutline1, Edit1);
  QWidget::setTabOrder(Edit1, Button3);
  QWidget::setTabOrder(Button3, DriveComboBox1);
  QWidget::setTabOrder(DriveComboBox1, Memo3);
  QWidget::setTabOrder(Memo3, Memo2);
  QWidget::setTabOrder(Memo2, ListBox2);
  QWidget::setTabOrder(ListBox2, ListBox3);
}

void TForm1::DescribeControls() {
  SetAccessible(Edit2, "Mot à rechercher / Word to find",
                "Entrée lance la recherche / Enter starts the search");
  SetAccessible(Button1, "Rechercher ! / Search!",
                "Cherche le mot dans les fiches du dossier de la recherche / Searches the fiches "
                "of the search folder for the word");
  SetAccessible(
      Button2, "Paramètres / Parameters",
      "Ouvre le choix du dossier de la recherche / Opens the choice of the search folder");
  SetAccessible(Memo2, "Résultats / Results",
                "Une ligne par résultat : la ligne trouvée, sa partenaire, le titre et le chemin "
                "de la fiche / One line per result: the line found, its partner, the fiche's "
                "title and path");
  SetAccessible(ListBox2, "Fiches des résultats / Result fiches",
                "Un double-clic ouvre la fiche du résultat / A double-click opens the result's "
                "fiche");
  SetAccessible(ListBox3, "Fiches des résultats / Result fiches");
  SetAccessible(Memo3, "À propos / About");
  SetAccessible(Panel1, "Paramètres / Parameters");
  SetAccessible(Edit1, "Dossier de la recherche / Search folder");
  SetAccessible(DirectoryOutline1, "Dossiers / Folders",
                "Un clic choisit le dossier de la recherche / A click chooses the search folder");
  SetAccessible(Button3, "OK",
                "Ferme les paramètres (Échap aussi) / Closes the parameters (Escape too)");
}

void TForm1::CreatePanel(VolumeSource volumes) {
  Panel1 = new QFrame(this);
  Panel1->setGeometry(8, 8, 577, 369);
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Panel1->setAutoFillBackground(true);
  SetColor(Panel1, QPalette::Window, Qt::black);
  Panel1->installEventFilter(this);

  Label3 = WhiteLabel(
      "Entrez le dossier où sont situées les fiches *.fic / Choose the folder where the *.fic "
      "files are located :",
      {8, 8, 467, 13}, Panel1);

  DirectoryOutline1 = new FolderTree(file_system_, StartFolder(), std::move(volumes), Panel1);
  DirectoryOutline1->setGeometry(8, 48, 561, 289);
  connect(DirectoryOutline1, &FolderTree::changed, this, &TForm1::DirectoryOutline1Change);

  Edit1 = new QLineEdit(QStringLiteral("c:\\program files\\quillane"), Panel1);
  Edit1->setGeometry(8, 24, 385, 21);
  connect(Edit1, &QLineEdit::textChanged, this, &TForm1::Edit1Change);

  Button3 = new QPushButton("OK", Panel1);
  Button3->setGeometry(256, 344, 65, 17);
  connect(Button3, &QPushButton::clicked, this, &TForm1::Panel1Click);

  DriveComboBox1 = new DriveSelector(DirectoryOutline1, Panel1);
  DriveComboBox1->setGeometry(400, 24, 169, 19);
  connect(DriveComboBox1, &DriveSelector::changed, this, &TForm1::DriveComboBox1Change);

  Panel1->hide();
}

void TForm1::FormCreate() {
  DirectoryOutline1->SetFolder(LexifindDefaultFolder());
  const std::string warnings = StartWarnings(settings_, text_setup_);
  if (!warnings.empty()) ShowErrorBox(warnings);
}

void TForm1::Button1Click() {
  RunHandler([this] {
    Memo2->hide();
    ListBox2->hide();
    PaintWhileBusy paint;
    const SearchContext context{
        text_setup_.code_page,
        collation_,
        file_system_,
        QFile::encodeName(DirectoryOutline1->current_folder()).toStdString(),
        std::ref(paint),
        {},
        {}};
    Memo1 = SearchFiches(ToU16(Edit2->text()), Edit1->text().toStdString(), context);
    ListBox1 = BuildResultList(Memo1, text_setup_.code_page, collation_);
    ShowResultList();
  });
}

void TForm1::ShowResultList() {
  // The memo reads the lines it shows from ListBox1.
  Memo2->SetLines(
      ListBox1.MemoLineCount(),
      [this](size_t k) {
        return k < ListBox1.MemoLineCount() ? ToQString(ListBox1.MemoLine(k)) : QString();
      },
      [this](size_t k) { return k < ListBox1.MemoLineCount() ? ListBox1.MemoLineLength(k) : 0; });
  result_files_->Reset(true);
  Label2->setText(ToQString(ListBox1.caption));
  Label2->adjustSize();
  Memo2->show();
  ListBox2->show();
}

void TForm1::Button2Click() { Panel1->show(); }

void TForm1::Panel1Click() { Panel1->hide(); }

void TForm1::Edit1Change() { DirectoryOutline1->SetFolder(Edit1->text()); }

void TForm1::DirectoryOutline1Change() { Edit1->setText(DirectoryOutline1->folder()); }

void TForm1::DriveComboBox1Change() { DirectoryOutline1->SetDrive(DriveComboBox1->drive()); }

void TForm1::ListBox2Click() { WidenResultList(); }

void TForm1::Memo2Click() { NarrowResultList(); }

void TForm1::WidenResultList() {
  ListBox2->setGeometry(128, ListBox2->y(), 457, ListBox2->height());
}

void TForm1::NarrowResultList() {
  ListBox2->setGeometry(504, ListBox2->y(), 81, ListBox2->height());
}

void TForm1::ListBox2DblClick() {
  RunHandler([this] {
    const QModelIndexList selected = ListBox2->selectionModel()->selectedRows();
    const int index = selected.isEmpty() ? -1 : selected.first().row();
    const std::string command =
        OpenResultFiche(ListBox1, index, settings_.editor, file_system_, launcher_);
    NomFichier = QString::fromStdString(command);
  });
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Panel1) PanelMouseEvent(event);
  const bool left_button = (event->type() == QEvent::MouseButtonRelease ||
                            event->type() == QEvent::MouseButtonDblClick) &&
                           static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
  if (left_button && event->type() == QEvent::MouseButtonRelease) {
    if (watched == Memo2->viewport()) Memo2Click();
  } else if (left_button && event->type() == QEvent::MouseButtonDblClick) {
    if (watched == ListBox2->viewport() || watched == ListBox3->viewport()) ListBox2DblClick();
  }
  return QWidget::eventFilter(watched, event);
}

// A control that ignores a mouse button (a label) passes it on to the panel:
// only a press and a release that both fall on the panel's own background are
// a click on it.
void TForm1::PanelMouseEvent(QEvent* event) {
  if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease) {
    return;
  }
  const auto* mouse = static_cast<QMouseEvent*>(event);
  if (mouse->button() != Qt::LeftButton) return;
  const QPoint at = mouse->position().toPoint();
  const bool on_background = Panel1->rect().contains(at) && Panel1->childAt(at) == nullptr;
  if (event->type() == QEvent::MouseButtonPress) {
    panel_pressed_ = on_background;
  } else if (std::exchange(panel_pressed_, false) && on_background) {
    Panel1Click();
  }
}

void TForm1::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && Panel1->isVisible()) {
    Panel1Click();  // as "OK" does
    return;
  }
  if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
    QWidget::keyPressEvent(event);
    return;
  }
  if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
    button->click();
  } else {
    Button1Click();
  }
}

}  // namespace quillane::lexifind
