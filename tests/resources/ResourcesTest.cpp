// The program's pictures, its read-me and its desktop entry: every picture
// is there and draws something recognisable at the size the program uses,
// the program icon keeps to its 16 colours, and the read-me lies beside the
// executable and names every command.
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QSvgRenderer>
#include <QTest>

#include "resources/Images.h"

namespace {

QImage render(const QString& file, int size) {
  QSvgRenderer renderer(file);
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  renderer.render(&painter);
  return image;
}

int opaquePixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) >= 128) ++count;
  return count;
}

QList<QString> allPictures() {
  QList<QString> files;
  for (int i = 0; i < ImageList1Count; ++i) files << ImageList1File(i);
  for (int i = 0; i < ImageList2Count; ++i) files << ImageList2File(i);
  files << MainIconFile();
  return files;
}

QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class ResourcesTest : public QObject {
  Q_OBJECT

 private slots:
  void pictureDrawsAt16_data();
  void pictureDrawsAt16();
  void picturesDifferFromEachOther();
  void mainIconUsesSixteenColours();
  void readMeLiesBesideTheExecutable();
  void readMeNamesEveryCommand_data();
  void readMeNamesEveryCommand();
  void desktopEntryStartsTheProgram();
};

void ResourcesTest::pictureDrawsAt16_data() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<QSize>("designSize");
  for (const QString& file : allPictures())
    QTest::newRow(qPrintable(file))
        << file << (file == MainIconFile() ? QSize(32, 32) : QSize(16, 16));
}

void ResourcesTest::pictureDrawsAt16() {
  QFETCH(QString, file);
  QFETCH(QSize, designSize);
  QSvgRenderer renderer(file);
  QVERIFY2(renderer.isValid(), qPrintable(file));
  QCOMPARE(renderer.defaultSize(), designSize);
  // Drawn at 16 x 16, a picture covers a good part of its square and leaves
  // the rest transparent, so that it sits on any background.
  const int covered = opaquePixels(render(file, 16));
  QVERIFY2(covered >= 20, qPrintable(QString::number(covered)));
  QVERIFY2(covered < 16 * 16, qPrintable(QString::number(covered)));
}

void ResourcesTest::picturesDifferFromEachOther() {
  // A picture copied in place of another (an arrow pointing the wrong way,
  // the same folder twice) shows up as two equal images.
  const QList<QString> files = allPictures();
  for (int a = 0; a < files.size(); ++a)
    for (int b = a + 1; b < files.size(); ++b)
      QVERIFY2(render(files[a], 16) != render(files[b], 16),
               qPrintable(files[a] + " == " + files[b]));
}

void ResourcesTest::mainIconUsesSixteenColours() {
  // At its own size of 32 x 32 every pixel of the icon is either fully
  // transparent or one of the 16 standard colours.
  const QSet<QRgb> palette = {0xff000000, 0xff800000, 0xff008000, 0xff808000,
                              0xff000080, 0xff800080, 0xff008080, 0xffc0c0c0,
                              0xff808080, 0xffff0000, 0xff00ff00, 0xffffff00,
                              0xff0000ff, 0xffff00ff, 0xff00ffff, 0xffffffff};
  const QImage icon = render(MainIconFile(), 32);
  QSet<QRgb> used;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const QRgb pixel = icon.pixel(x, y);
      if (qAlpha(pixel) == 0) continue;
      QVERIFY2(palette.contains(pixel),
               qPrintable(QStringLiteral("(%1, %2): %3").arg(x).arg(y).arg(pixel, 8, 16)));
      used.insert(pixel);
    }
  // The outline's four nodes: cyan, red, green and blue squares.
  for (QRgb colour : {0xff00ffffu, 0xffff0000u, 0xff00ff00u, 0xff0000ffu})
    QVERIFY(used.contains(colour));
}

void ResourcesTest::readMeLiesBesideTheExecutable() {
  const QByteArray source = readAll(QStringLiteral(KARMOLA_README_SOURCE));
  QVERIFY(!source.isEmpty());
  QCOMPARE(readAll(QStringLiteral(KARMOLA_README_BUILD)), source);
}

void ResourcesTest::readMeNamesEveryCommand_data() {
  QTest::addColumn<QString>("text");
  // Every command of the menus, and every shortcut.
  for (const char* caption :
       {"Новый", "Открыть", "Сохранить", "Сохранить как...", "Печать...", "Выход", "Новый узел",
        "Новый подузел", "Переименовать", "Удалить", "Вверх", "Вниз", "На уровень вверх",
        "На уровень вниз", "Раскрыть узел полностью", "Свернуть узел полностью", "Шрифт...",
        "Фон...", "О программе..."})
    QTest::newRow(caption) << QString::fromUtf8(caption);
  for (const char* shortcut :
       {"Ctrl+N", "Ctrl+O", "Ctrl+S", "Ctrl+P", "Alt+X", "F11", "F12", "F2", "Ctrl+Del"})
    QTest::newRow(shortcut) << QString::fromUtf8(shortcut);
}

void ResourcesTest::readMeNamesEveryCommand() {
  QFETCH(QString, text);
  const QString readMe = QString::fromUtf8(readAll(QStringLiteral(KARMOLA_README_SOURCE)));
  QVERIFY2(readMe.contains(text), qPrintable(text));
}

void ResourcesTest::desktopEntryStartsTheProgram() {
  const QString entry = QString::fromUtf8(readAll(QStringLiteral(KARMOLA_DESKTOP_ENTRY)));
  const QStringList lines = entry.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  QVERIFY(!lines.isEmpty());
  QCOMPARE(lines.first(), QStringLiteral("[Desktop Entry]"));
  for (const char* line :
       {"Type=Application", "Name=Karmola", "Exec=karmola", "Icon=karmola", "Terminal=false"})
    QVERIFY2(lines.contains(QString::fromUtf8(line)), line);
}

QTEST_MAIN(ResourcesTest)
#include "ResourcesTest.moc"
