// Fonts and colours of the windows, given as the Win32 forms gave them.
#ifndef QUILLANE_DESKTOP_PIXEL_STYLE_H_
#define QUILLANE_DESKTOP_PIXEL_STYLE_H_

#include <QColor>
#include <QFont>
#include <QPalette>

class QWidget;

namespace quillane {

// Liberation Sans (Arial's metrics) at a height in pixels: it stands in for
// Arial, MS Sans Serif and Small Fonts alike.
QFont PixelFont(int pixels, bool italic = false);

// Sets one colour role of the widget's palette.
void SetColor(QWidget* widget, QPalette::ColorRole role, const QColor& color);

}  // namespace quillane

#endif  // QUILLANE_DESKTOP_PIXEL_STYLE_H_
