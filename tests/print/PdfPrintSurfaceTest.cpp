// The program's own PDF against Qt's: the same lines printed through the
// printer text device once on Qt's painter and once on the PDF surface must
// have as many pages, the same words at the same places on them (as
// pdftotext finds them), and look the same (the pages drawn at a low
// resolution).
#include <QtTest>

#include <QPrinter>
#include <QRawFont>
#include <QTemporaryDir>

#include "print/FilePrintSink.h"
#include "print/PainterPrintSurface.h"
#include "print/PdfPrintSurface.h"
#include "print/PrinterTextDevice.h"
#include "print/Printout.h"

namespace {

QString Run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(60000)) return u"<"_qs + program + u" did not finish>"_qs;
  if (process.exitCode() != 0)
    return u"<"_qs + program + u" failed: "_qs +
           QString::fromLocal8Bit(process.readAllStandardError()) + u">"_qs;
  return QString::fromUtf8(process.readAllStandardOutput());
}

// Each word found on the pages, by page, line and place, with its page and
// the rank of its top among the tops on that page (the boxes'
// height comes from the font's declared metrics, which the two PDFs declare
// differently), then its left edge in points.
QStringList Words(const QString& pdf) {
  const QString xhtml = Run(u"pdftotext"_qs, {u"-bbox"_qs, pdf, u"-"_qs});
  static const QRegularExpression page(u"<page "_qs);
  static const QRegularExpression word(
      u"<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>"_qs);
  QStringList words;
  int pageNumber = 0;
  for (const QString& text : xhtml.split(page)) {
    QList<double> tops;
    QList<QRegularExpressionMatch> found;
    for (const auto& m : word.globalMatch(text)) {
      found << m;
      tops << std::round(m.captured(2).toDouble() * 100);
    }
    std::sort(tops.begin(), tops.end());
    tops.erase(std::unique(tops.begin(), tops.end()), tops.end());
    for (const auto& m : found) {
      const auto rank =
          std::lower_bound(tops.begin(), tops.end(), std::round(m.captured(2).toDouble() * 100)) -
          tops.begin();
      words << u"%1/%2 %3 %4"_qs.arg(pageNumber).arg(rank).arg(m.captured(3), m.captured(1));
    }
    ++pageNumber;
  }
  std::sort(words.begin(), words.end(), [](const QString& a, const QString& b) {
    const auto key = [](const QString& w) {
      return std::tuple(w.section(u'/', 0, 0).toInt(),
                        w.section(u'/', 1).section(u' ', 0, 0).toInt(),
                        w.section(u' ', -1).toDouble());
    };
    return key(a) < key(b);
  });
  return words;
}

// How far apart two pages look: page drawn from each PDF at a low
// resolution, softened, then the root mean square of the difference (0 for
// the same picture, 1 for black against white).
double Apart(const QString& a, int pageA, const QString& b, int pageB, const QString& dir) {
  const auto draw = [&](const QString& pdf, int page, const QString& name) {
    const QString base = dir + u"/"_qs + name;
    Run(u"pdftoppm"_qs, {u"-r"_qs, u"50"_qs, u"-gray"_qs, u"-singlefile"_qs, u"-f"_qs,
                         QString::number(page), u"-l"_qs, QString::number(page), pdf, base});
    Run(u"convert"_qs, {base + u".pgm"_qs, u"-blur"_qs, u"0x1.5"_qs, base + u"-soft.pgm"_qs});
    return base + u"-soft.pgm"_qs;
  };
  QProcess compare;
  compare.start(u"compare"_qs, {u"-metric"_qs, u"RMSE"_qs, draw(a, pageA, u"a"_qs),
                                draw(b, pageB, u"b"_qs), u"null:"_qs});
  compare.waitForFinished(60000);
  // "978.062 (0.0149243)" on its error output.
  static const QRegularExpression share(u"\\(([0-9.e-]+)\\)"_qs);
  const auto m = share.match(QString::fromLocal8Bit(compare.readAllStandardError()));
  return m.hasMatch() ? m.captured(1).toDouble() : 1.0;
}

QString Pages(const QString& pdf) {
  const QString info = Run(u"pdfinfo"_qs, {pdf});
  static const QRegularExpression pages(u"Pages:\\s+(\\d+)"_qs);
  return pages.match(info).captured(1);
}

// Lines of many kinds: plain, indented, Cyrillic, wider than the page,
// tabs and page breaks inside labels, right-to-left and Chinese
// text (drawn by other faces), a soft hyphen.
QStringList Lines() {
  QStringList lines;
  lines << u"Заголовок печати"_qs << QString();
  const QString words[] = {u"alpha"_qs,  u"Ягода"_qs,  u"office"_qs, u"AVAWAY"_qs, u"№ 42,"_qs,
                           u"«ёлка»"_qs, u"(beta)"_qs, u"Ωμέγα"_qs,  u"Ꭿ"_qs,      u"—"_qs};
  for (int i = 0; i < 400; ++i) {
    QString line(5 * (i % 9), u' ');
    for (int w = 0; w <= i % 7; ++w) line += words[(i * 3 + w) % 10] + u' ';
    line += QString::number(i);
    lines << line;
  }
  QString wide;
  for (int i = 0; i < 60; ++i) wide += u"wide text "_qs + QString::number(i) + u' ';
  lines << wide << QString(5 * 60, u' ') + u"deep label past the edge of the page"_qs;
  lines << u"tab\tinside\tlabel"_qs << u"page\fbreak"_qs;
  lines << u"café naïve"_qs << u"שלום עולם"_qs << u"中文字"_qs;
  lines << u"soft\u00ADhyphen"_qs << u"   "_qs;
  return lines;
}

void PrintLines(TPrintSurface& surface, const QFont& viewFont) {
  TPrinterTextDevice device(surface);
  surface.SetFont(PrinterFont(viewFont, surface.LogicalDpiY()), QColor(0x20, 0x40, 0x80));
  for (const QString& line : Lines()) device.WriteLine(line);
  device.Close();
}

QFont Face(const QString& family, bool bold = false, bool italic = false, int points = 8) {
  QFont font(family);
  font.setPointSize(points);
  font.setBold(bold);
  font.setItalic(italic);
  return font;
}

}  // namespace

class PdfPrintSurfaceTest : public QObject {
  Q_OBJECT

 private slots:
  void readsAsQtsPrintout_data();
  void readsAsQtsPrintout();
  void textReadsAsWritten();
  void takesOnlyFacesItLaysOutAsQtDoes_data();
  void takesOnlyFacesItLaysOutAsQtDoes();
};

void PdfPrintSurfaceTest::readsAsQtsPrintout_data() {
  QTest::addColumn<QFont>("font");
  QTest::addColumn<bool>("landscape");
  QTest::newRow("Nimbus Sans") << Face(u"Nimbus Sans"_qs) << false;
  QTest::newRow("Nimbus Roman bold, landscape") << Face(u"Nimbus Roman"_qs, true) << true;
  QTest::newRow("Nimbus Mono PS italic 13 pt")
      << Face(u"Nimbus Mono PS"_qs, false, true, 13) << false;
}

void PdfPrintSurfaceTest::readsAsQtsPrintout() {
  QFETCH(QFont, font);
  QFETCH(bool, landscape);
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  dir.setAutoRemove(qEnvironmentVariableIsEmpty("KEEP"));
  if (!dir.autoRemove()) qInfo() << dir.path();
  const QString qt = dir.filePath(u"qt.pdf"_qs), own = dir.filePath(u"own.pdf"_qs);
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  if (landscape) printer.setPageOrientation(QPageLayout::Landscape);
  QVERIFY(TPdfPrintSurface::CanPrint(PrinterFont(font, printer.logicalDpiY())));
  {
    printer.setOutputFileName(qt);
    TPainterPrintSurface surface(printer);
    PrintLines(surface, font);
  }
  {
    printer.setOutputFileName(own);
    TPdfPrintSurface surface(printer, std::make_unique<TFilePrintSink>(own));
    PrintLines(surface, font);
  }
  const QString pages = Pages(qt);
  QVERIFY2(pages.toInt() > 1, qPrintable(pages));
  QCOMPARE(Pages(own), pages);
  const QStringList qtWords = Words(qt), ownWords = Words(own);
  QVERIFY(qtWords.size() > 1000);
  // The same place to a fiftieth of a point, a third of a device pixel.
  const auto place = [](const QString& word) { return word.section(u' ', 0, -2); };
  const auto left = [](const QString& word) { return word.section(u' ', -1).toDouble(); };
  for (qsizetype i = 0; i < std::min(qtWords.size(), ownWords.size()); ++i) {
    QCOMPARE(place(ownWords[i]), place(qtWords[i]));
    QVERIFY2(std::abs(left(ownWords[i]) - left(qtWords[i])) < 0.02,
             qPrintable(ownWords[i] + u" against "_qs + qtWords[i]));
  }
  QCOMPARE(ownWords.size(), qtWords.size());
  // Rewritten by another program, as a spooler's filter rewrites it, the
  // fonts keep their names and the pages their words.
  const QString rewritten = dir.filePath(u"rewritten.pdf"_qs);
  Run(u"pdftocairo"_qs, {u"-pdf"_qs, own, rewritten});
  const QString face = QRawFont::fromFont(PrinterFont(font, 1200)).familyName().remove(u' ');
  QVERIFY2(Run(u"pdffonts"_qs, {rewritten}).contains(u"+"_qs + face),
           qPrintable(Run(u"pdffonts"_qs, {rewritten})));
  QCOMPARE(Words(rewritten).size(), qtWords.size());
  // The glyphs are drawn as Qt draws them: the first page looks like Qt's
  // first page, much closer than Qt's second page does.
  const double same = Apart(own, 1, qt, 1, dir.path());
  const double other = Apart(qt, 2, qt, 1, dir.path());
  QVERIFY2(same < 0.025 && other > 2 * same,
           qPrintable(u"first pages %1 apart, Qt's first and second %2"_qs.arg(same).arg(other)));
}

// Text whose glyphs are not the characters' own reads back as written:
// Arabic letters take joined forms (read back as the presentation forms of
// the letters, as from Qt's PDF), a character outside the basic plane (for
// which Qt's PDF gives no text at all).
void PdfPrintSurfaceTest::textReadsAsWritten() {
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString pdf = dir.filePath(u"own.pdf"_qs);
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdf);
  const QString label = u"مرحبا بالعالم"_qs, smile = u"smile \U0001F600 end"_qs;
  {
    TPdfPrintSurface surface(printer, std::make_unique<TFilePrintSink>(pdf));
    TPrinterTextDevice device(surface);
    surface.SetFont(PrinterFont(Face(u"Nimbus Sans"_qs), surface.LogicalDpiY()), Qt::black);
    device.WriteLine(u"Арабский: "_qs + label);
    device.WriteLine(smile);
    device.Close();
  }
  const QString text =
      Run(u"pdftotext"_qs, {pdf, u"-"_qs}).normalized(QString::NormalizationForm_KC);
  QVERIFY2(text.contains(label), qPrintable(text));
  QVERIFY2(text.contains(smile), qPrintable(text));
}

void PdfPrintSurfaceTest::takesOnlyFacesItLaysOutAsQtDoes_data() {
  QTest::addColumn<QFont>("font");
  QTest::addColumn<bool>("takes");
  QFont underlined = Face(u"Nimbus Sans"_qs);
  underlined.setUnderline(true);
  QFont spaced = Face(u"Nimbus Sans"_qs);
  spaced.setLetterSpacing(QFont::AbsoluteSpacing, 2);
  QTest::newRow("a face without layout tables") << Face(u"Nimbus Sans"_qs) << true;
  QTest::newRow("its bold face") << Face(u"Nimbus Sans"_qs, true) << true;
  QTest::newRow("a face with kerning and ligatures") << Face(u"DejaVu Sans"_qs) << false;
  QTest::newRow("bold made by Qt") << Face(u"Noto Mono"_qs, true) << false;
  QTest::newRow("slant made by Qt") << Face(u"Noto Mono"_qs, false, true) << false;
  QTest::newRow("underlined") << underlined << false;
  QTest::newRow("letters spaced") << spaced << false;
}

void PdfPrintSurfaceTest::takesOnlyFacesItLaysOutAsQtDoes() {
  QFETCH(QFont, font);
  QFETCH(bool, takes);
  QCOMPARE(TPdfPrintSurface::CanPrint(PrinterFont(font, 1200)), takes);
}

QTEST_MAIN(PdfPrintSurfaceTest)
#include "PdfPrintSurfaceTest.moc"
