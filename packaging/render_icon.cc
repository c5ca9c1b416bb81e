// render_icon: draws an SVG icon as a square PNG of one size, for the fixed-size
// folders of the desktop's icon theme. Qt draws it, as the windows draw their own icons.
// Usage: render_icon IN.svg SIZE OUT.png. Exit status 0, or 1 with a message on stderr.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("Usage: render_icon IN.svg SIZE OUT.png\n", stderr);
    return 1;
  }
  const int size = std::atoi(argv[2]);
  if (size <= 0) {
    std::fprintf(stderr, "render_icon: bad size %s\n", argv[2]);
    return 1;
  }
  // Drawing text needs the font database of a GUI application; no display is needed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int app_argc = 1;
  QGuiApplication app(app_argc, argv);

  QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
  if (!renderer.isValid()) {
    std::fprintf(stderr, "render_icon: cannot read %s\n", argv[1]);
    return 1;
  }
  renderer.setAspectRatioMode(Qt::KeepAspectRatio);
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  renderer.render(&painter);
  painter.end();
  if (!image.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
    std::fprintf(stderr, "render_icon: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
