#include "desktop/accessible.h"

#include <QString>
#include <QWidget>

namespace quillane {

void SetAccessible(QWidget* control, const char* name, const char* description) {
  control->setAccessibleName(QString::fromUtf8(name));
  if (description[0] != '\0') control->setAccessibleDescription(QString::fromUtf8(description));
}

}  // namespace quillane
