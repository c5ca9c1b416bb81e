#include "desktop/pixel_style.h"

#include <QWidget>

namespace quillane {

QFont PixelFont(int pixels, bool italic) {
  QFont font("Liberation Sans");
  font.setPixelSize(pixels);
  font.setItalic(italic);
  return font;
}

void SetColor(QWidget* widget, QPalette::ColorRole role, const QColor& color) {
  QPalette palette = widget->palette();
  palette.setColor(role, color);
  widget->setPalette(palette);
}

}  // namespace quillane
