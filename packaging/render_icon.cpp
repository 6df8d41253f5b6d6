// render_icon: draws an SVG icon as square PNGs for the hicolor icon theme,
// at build time, so the sizes never drift from the SVG the window uses.
// Usage: render_icon ICON.svg OUT_DIR SIZE...  (writes OUT_DIR/SIZE.png)
//
// No application object: the icon is shapes only, and painting shapes on an
// image needs neither a display nor a platform plugin on the build machine.

#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>
#include <cstdio>
#include <cstdlib>

namespace {

bool Render(QSvgRenderer& svg, int size, const QString& path) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  svg.render(&painter);
  painter.end();
  return image.save(path, "PNG");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fputs("usage: render_icon ICON.svg OUT_DIR SIZE...\n", stderr);
    return EXIT_FAILURE;
  }
  QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
  svg.setAspectRatioMode(Qt::KeepAspectRatio);
  if (!svg.isValid()) {
    std::fprintf(stderr, "render_icon: cannot read %s\n", argv[1]);
    return EXIT_FAILURE;
  }
  for (int i = 3; i < argc; ++i) {
    bool number = false;
    const int size = QString::fromLocal8Bit(argv[i]).toInt(&number);
    const QString path = QString::fromLocal8Bit(argv[2]) + '/' + argv[i] + ".png";
    if (!number || size <= 0 || !Render(svg, size, path)) {
      std::fprintf(stderr, "render_icon: cannot write %s\n", qPrintable(path));
      return EXIT_FAILURE;
    }
  }
  return EXIT_SUCCESS;
}
