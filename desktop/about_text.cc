#include "desktop/about_text.h"

#include <QFile>

#include "quillane_version.h"

namespace quillane {
namespace {

const char kReleaseDate[] = "décembre 2026";
const char kContact[] = "quillane@example.org";

}  // namespace

QString AboutText(const QString& program, const QString& description) {
  QFile licence(":/quillane/LICENSE");  // the repository's LICENSE, built in
  licence.open(QIODevice::ReadOnly);
  const QString version = QStringLiteral(QUILLANE_VERSION);
  const QString date = QString::fromUtf8(kReleaseDate);
  return QString::fromUtf8("Quillane Zephyl %1, %2\n").arg(version, date) +
         QString::fromUtf8("%1 %2 (%3) : %4\n").arg(program, version, date, description) +
         QString::fromUtf8("Vos remarques sont les bienvenues : %1\n\n").arg(kContact) +
         QString::fromUtf8(licence.readAll());
}

}  // namespace quillane
