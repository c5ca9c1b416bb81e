// Our pictures are SVG files in the program's resources, drawn by Qt.
#ifndef QUILLANE_DESKTOP_SVG_ICON_H_
#define QUILLANE_DESKTOP_SVG_ICON_H_

#include <QIcon>
#include <QSize>
#include <QString>

namespace quillane {

// The SVG picture at `resource` (":/quillane/icons/lexifind.svg") drawn at each
// of `sizes` and at twice each size for high-density screens. Qt derives the
// disabled look from it. A missing resource gives a null icon.
QIcon SvgIcon(const QString& resource, std::initializer_list<QSize> sizes);

}  // namespace quillane

#endif  // QUILLANE_DESKTOP_SVG_ICON_H_
