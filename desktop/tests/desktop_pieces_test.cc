#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QRegularExpression>
#include <fstream>
#include <iterator>

#include "desktop/about_text.h"
#include "desktop/error_box.h"
#include "desktop/svg_icon.h"
#include "platform/error.h"
#include "quillane_version.h"
#include "testing/qt_print.h"

namespace quillane {
namespace {

struct ShownBox {
  QString title;
  QString text;
};

TEST(RunHandlerTest, ShowsAnEscapingErrorWithTheFullStopRuleAndGoesOn) {
  std::vector<ShownBox> shown;
  ErrorBoxHook previous = SetErrorBoxHook([&](const QString& title, const QString& text) {
    shown.push_back({title, text});
  });
  bool before = false, after = false;
  RunHandler([&] {
    before = true;
    throw Error("Indice de liste hors limites (-1)");
    after = true;
  });
  RunHandler([] { throw Error("Impossible d'ouvrir le fichier /x/a.kvtml"); });
  RunHandler([] { throw std::bad_alloc(); });
  RunHandler([] {});
  SetErrorBoxHook(previous);

  EXPECT_TRUE(before);
  EXPECT_FALSE(after);
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].title, QCoreApplication::applicationName());
  EXPECT_EQ(shown[0].text, "Indice de liste hors limites (-1)");
  EXPECT_EQ(shown[1].text, "Impossible d'ouvrir le fichier /x/a.kvtml.");
  EXPECT_EQ(shown[2].text, QString::fromUtf8("Mémoire insuffisante."));
}

TEST(AboutTextTest, HasTheBannerTheProgramLineAndTheRepositoryLicence) {
  const QString text =
      AboutText("Lexifind", "recherche de vocabulaire dans les fiches", ContactLine::kRemarks);
  const QStringList lines = text.split('\n');
  ASSERT_GT(lines.size(), 10);
  EXPECT_TRUE(lines[0].startsWith("Quillane Zephyl " QUILLANE_VERSION ", "))
      << lines[0].toStdString();
  EXPECT_TRUE(lines[1].startsWith("Lexifind " QUILLANE_VERSION " ("));
  EXPECT_TRUE(lines[1].endsWith(" : recherche de vocabulaire dans les fiches"));
  EXPECT_TRUE(lines[2].startsWith("Vos remarques sont les bienvenues : "));
  EXPECT_TRUE(lines[2].contains('@'));

  std::ifstream file(QUILLANE_SOURCE_DIR "/LICENSE", std::ios::binary);
  const std::string licence(std::istreambuf_iterator<char>(file), {});
  ASSERT_FALSE(licence.empty());
  // The licence's words, in their order, in paragraphs of one line each.
  const QRegularExpression blanks("\\s+");
  const QString shown = text.mid(text.indexOf("Copyright"));
  EXPECT_EQ(shown.split(blanks, Qt::SkipEmptyParts),
            QString::fromStdString(licence).split(blanks, Qt::SkipEmptyParts));
  QStringList first_words;
  for (const QString& line : shown.split('\n')) {
    if (!line.isEmpty()) first_words << line.section(' ', 0, 0);
  }
  EXPECT_EQ(first_words, QStringList({"Copyright", "La", "1.", "2.", "3.", "CE"}));
  for (const char* part : {"Copyright", "\n1. ", "\n2. ", "\n3. ", "CE LOGICIEL EST FOURNI"}) {
    EXPECT_TRUE(text.contains(part)) << part;
  }
}

// Cardmill's contact line says where the program comes from, with the address.
TEST(AboutTextTest, TheOriginLineNamesTheProgramsSourceAndAddress) {
  const QStringList lines = AboutText("Cardmill", "conversion", ContactLine::kOrigin).split('\n');
  ASSERT_GT(lines.size(), 3);
  EXPECT_EQ(lines[2], QString::fromUtf8("Cardmill vient du projet Quillane Zephyl ; pour écrire à "
                                        "ses auteurs : quillane@example.org"));
  EXPECT_EQ(lines[3], "");
}

TEST(SvgIconTest, DrawsEachOfOurPictures) {
  for (const char* name :
       {"folder-closed", "folder-open", "folder-leaf", "lexifind", "cardmill", "convert-arrow"}) {
    const QIcon icon = SvgIcon(QString(":/quillane/icons/%1.svg").arg(name), {QSize(16, 16)});
    ASSERT_FALSE(icon.isNull()) << name;
    const QImage image = icon.pixmap(QSize(16, 16)).toImage();
    int painted = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) painted += qAlpha(image.pixel(x, y)) > 0;
    }
    EXPECT_GT(painted, 40) << name;
  }
  EXPECT_TRUE(SvgIcon(":/quillane/icons/none.svg", {QSize(16, 16)}).isNull());
}

}  // namespace
}  // namespace quillane
