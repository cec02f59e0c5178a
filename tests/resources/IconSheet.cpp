// Draws a contact sheet of the program's pictures for review. Each cell shows
// the picture at 16 px and at 32 px as the program draws them, and below them
// the 16 px picture enlarged four times and the 32 px one twice, without
// smoothing, so that every pixel shows; the background is the tool bar's.
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <utility>
#include <vector>

#include "resources/Images.h"

namespace {

QImage render(const QString& file, int size) { return QIcon(file).pixmap(size, size).toImage(); }

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
    return 2;
  }
  std::vector<std::pair<QString, QString>> images;  // resource file, name
  for (int i = 0; i < ImageList1Count; ++i)
    images.emplace_back(ImageList1File(i), QStringLiteral("ImageList1 %1").arg(i));
  for (int i = 0; i < ImageList2Count; ++i)
    images.emplace_back(ImageList2File(i), QStringLiteral("ImageList2 %1").arg(i));
  images.emplace_back(MainIconFile(), QStringLiteral("MAINICON"));

  constexpr int columns = 6, cellWidth = 160, cellHeight = 150;
  const int rows = (int(images.size()) + columns - 1) / columns;
  QImage sheet(columns * cellWidth, rows * cellHeight, QImage::Format_ARGB32);
  sheet.fill(QColor(0xf0, 0xf0, 0xf0));
  QPainter painter(&sheet);
  for (int n = 0; n < int(images.size()); ++n) {
    const int x = (n % columns) * cellWidth + 8, y = (n / columns) * cellHeight + 6;
    const QImage small = render(images[n].first, 16), large = render(images[n].first, 32);
    painter.drawText(QRect(x, y, cellWidth - 16, 16), Qt::AlignLeft, images[n].second);
    painter.drawImage(x + 8, y + 24 + 8, small);
    painter.drawImage(x + 40, y + 24, large);
    painter.drawImage(x, y + 64, small.scaled(64, 64));
    painter.drawImage(x + 72, y + 64, large.scaled(64, 64));
  }
  painter.end();
  return sheet.save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
