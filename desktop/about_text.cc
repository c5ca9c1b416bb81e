#include "desktop/about_text.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include "quillane_version.h"

namespace quillane {
namespace {

const char kReleaseDate[] = "décembre 2026";
const char kContact[] = "quillane@example.org";

// `text`, written in lines of a fixed width, as paragraphs of one line each, for
// a memo to wrap at its own width: the lines of a paragraph joined by a blank,
// each numbered item ("1. ") a paragraph of its own, the blank lines kept.
QString Paragraphs(const QString& text) {
  static const QRegularExpression kItem("^[0-9]+\\. ");
  QStringList paragraphs;
  bool open = false;  // the last paragraph takes the next line
  for (const QString& line : text.split('\n')) {
    const QString words = line.trimmed();
    if (open && !words.isEmpty() && !kItem.match(words).hasMatch()) {
      paragraphs.last() += ' ' + words;
    } else {
      paragraphs << words;
    }
    open = !words.isEmpty();
  }
  return paragraphs.join('\n');
}

}  // namespace

QString AboutText(const QString& program, const QString& description, ContactLine contact) {
  QFile licence(":/quillane/LICENSE");  // the repository's LICENSE, built in
  licence.open(QIODevice::ReadOnly);
  const QString version = QStringLiteral(QUILLANE_VERSION);
  const QString date = QString::fromUtf8(kReleaseDate);
  return QString::fromUtf8("Quillane Zephyl %1, %2\n").arg(version, date) +
         QString::fromUtf8("%1 %2 (%3) : %4\n").arg(program, version, date, description) +
         (contact == ContactLine::kRemarks
              ? QString::fromUtf8("Vos remarques sont les bienvenues : %1\n\n").arg(kContact)
              : QString::fromUtf8("%1 vient du projet Quillane Zephyl ; pour écrire à ses "
                                  "auteurs : %2\n\n")
                    .arg(program, kContact)) +
         Paragraphs(QString::fromUtf8(licence.readAll()));
}

}  // namespace quillane
