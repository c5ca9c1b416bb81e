#include "desktop/svg_icon.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace quillane {

QIcon SvgIcon(const QString& resource, std::initializer_list<QSize> sizes) {
  QSvgRenderer renderer(resource);
  QIcon icon;
  if (!renderer.isValid()) return icon;
  for (const QSize& size : sizes) {
    for (int scale : {1, 2}) {
      QPixmap pixmap(size * scale);
      pixmap.fill(Qt::transparent);
      QPainter painter(&pixmap);
      renderer.render(&painter);
      painter.end();
      icon.addPixmap(pixmap);
    }
  }
  return icon;
}

}  // namespace quillane
