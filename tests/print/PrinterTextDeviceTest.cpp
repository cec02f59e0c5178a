// The line-printer rules of the printer text device, on a surface where every
// character is 10 pixels wide ("W" 20), every piece 20 high, and the
// printable area 800 x 1000: a line with text then takes 22 pixels, an empty
// line 20, and a tab stop lies every 80 pixels.
#include <QtTest>

#include "FakePrintSurface.h"
#include "print/PrinterTextDevice.h"

using TPiece = TFakePrintSurface::TPiece;
using TPages = std::vector<std::vector<TPiece>>;
Q_DECLARE_METATYPE(TPages)

namespace {
QString Chars(int n, char16_t c = u'a') { return QString(n, QChar(c)); }

// "page (x, y) text" per piece: compared as lists, so that a failure shows
// where the pieces went.
QStringList Describe(const TPages& pages) {
  QStringList out;
  for (size_t p = 0; p < pages.size(); ++p)
    for (const TPiece& piece : pages[p])
      out << u"%1 (%2, %3) %4"_qs.arg(p).arg(piece.x).arg(piece.y).arg(piece.text);
  if (pages.size() > 1 && pages.back().empty()) out << u"%1 empty"_qs.arg(pages.size() - 1);
  return out;
}
}  // namespace

class PrinterTextDeviceTest : public QObject {
  Q_OBJECT

 private slots:
  void layout_data();
  void layout();
  void tabStops_data();
  void tabStops();
  void pageBreakLeavesTwiceTheLineHeight();
  void emptyLinesBreakOnlyPastTheBottom();
  void characterWiderThanThePageStillProgresses();
  void longLineCostsWhatItPrints();
  void closeEndsTheJobOnce();
};

void PrinterTextDeviceTest::layout_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<TPages>("pages");
  QTest::addColumn<int>("x");
  QTest::addColumn<int>("y");

  QTest::newRow("one line") << u"abc\r\n"_qs << TPages{{{0, 0, u"abc"_qs}}} << 0 << 22;
  QTest::newRow("pieces of one call are drawn at its end")
      << u"abc"_qs << TPages{{{0, 0, u"abc"_qs}}} << 30 << 0;
  QTest::newRow("empty lines take the character height")
      << u"\r\n\r\nabc\r\n"_qs << TPages{{{0, 40, u"abc"_qs}}} << 0 << 62;
  QTest::newRow("CR without LF keeps the position")
      << u"abc\rxy\r\n"_qs << TPages{{{0, 0, u"abc"_qs}, {30, 0, u"xy"_qs}}} << 0 << 22;
  QTest::newRow("a line that fits exactly is drawn whole")
      << Chars(80) << TPages{{{0, 0, Chars(80)}}} << 800 << 0;
  QTest::newRow("over-long line wraps at any character, without indent")
      << u"     "_qs + Chars(80) + u"\r\n"_qs
      << TPages{{{0, 0, u"     "_qs + Chars(75)}, {0, 22, Chars(5)}}} << 0 << 44;
  QTest::newRow("last characters are dropped one by one until it fits")
      << Chars(79) + u"Wb"_qs << TPages{{{0, 0, Chars(79)}, {0, 22, u"Wb"_qs}}} << 30 << 22;
  QTest::newRow("a long line wraps more than once")
      << Chars(170) << TPages{{{0, 0, Chars(80)}, {0, 22, Chars(80)}, {0, 44, Chars(10)}}} << 100
      << 44;
  QTest::newRow("tab from the left edge") << u"\tc"_qs << TPages{{{80, 0, u"c"_qs}}} << 90 << 0;
  QTest::newRow("tab goes past x + 1")
      << u"ab\tc"_qs << TPages{{{0, 0, u"ab"_qs}, {80, 0, u"c"_qs}}} << 90 << 0;
  QTest::newRow("tab on a stop moves to the next one")
      << Chars(8) + u"\tc"_qs << TPages{{{0, 0, Chars(8)}, {160, 0, u"c"_qs}}} << 170 << 0;
  QTest::newRow("tab just before a stop goes to it")
      << Chars(7) + u"\tc"_qs << TPages{{{0, 0, Chars(7)}, {80, 0, u"c"_qs}}} << 90 << 0;
  QTest::newRow("tab to the right edge stays on the line, the next piece wraps")
      << Chars(77) + u"\tc"_qs << TPages{{{0, 0, Chars(77)}, {0, 22, u"c"_qs}}} << 10 << 22;
  QTest::newRow("tab beyond the right edge starts a new line")
      << Chars(80) + u"\tc"_qs << TPages{{{0, 0, Chars(80)}, {0, 22, u"c"_qs}}} << 10 << 22;
  QTest::newRow("form feed starts a new page at the top-left corner")
      << u"ab\fcd"_qs << TPages{{{0, 0, u"ab"_qs}}, {{0, 0, u"cd"_qs}}} << 20 << 0;
}

void PrinterTextDeviceTest::layout() {
  QFETCH(QString, text);
  TFakePrintSurface surface;
  TPrinterTextDevice device(surface);
  device.Write(text);
  QFETCH(TPages, pages);
  QCOMPARE(Describe(surface.Pages()), Describe(pages));
  QFETCH(int, x);
  QCOMPARE(device.X(), x);
  QFETCH(int, y);
  QCOMPARE(device.Y(), y);
}

// Stops every 8 average widths; the new x is the first stop greater than
// x + 1, so x one short of a stop skips it.
void PrinterTextDeviceTest::tabStops_data() {
  QTest::addColumn<int>("charWidth");
  QTest::addColumn<int>("before");  // characters before the tab
  QTest::addColumn<int>("stop");
  QTest::newRow("1 px, x 0") << 1 << 0 << 8;
  QTest::newRow("1 px, x 6") << 1 << 6 << 8;
  QTest::newRow("1 px, x 7 is one short of 8") << 1 << 7 << 16;
  QTest::newRow("1 px, x 8") << 1 << 8 << 16;
  QTest::newRow("3 px, x 21 is two short of 24") << 3 << 7 << 24;
  QTest::newRow("3 px, x 24") << 3 << 8 << 48;
}

void PrinterTextDeviceTest::tabStops() {
  QFETCH(int, charWidth);
  QFETCH(int, before);
  QFETCH(int, stop);
  TFakePrintSurface surface({800, 1000}, charWidth);
  TPrinterTextDevice device(surface);
  device.Write(Chars(before) + u"\tc"_qs);
  QCOMPARE(surface.Pages()[0].back(), (TPiece{stop, 0, u"c"_qs}));
}

// After a 22-pixel line the next one goes on a new page once less than 44
// pixels remain: y = 968 > 1000 - 44 after the 44th line.
void PrinterTextDeviceTest::pageBreakLeavesTwiceTheLineHeight() {
  TFakePrintSurface surface;
  TPrinterTextDevice device(surface);
  for (int i = 1; i <= 50; ++i) device.WriteLine(QString::number(i));
  QCOMPARE(surface.Pages().size(), 2u);
  const auto& first = surface.Pages()[0];
  const auto& second = surface.Pages()[1];
  QCOMPARE(first.size(), 44u);
  QCOMPARE(first.back(), (TPiece{0, 946, u"44"_qs}));
  QCOMPARE(second.front(), (TPiece{0, 0, u"45"_qs}));
  QCOMPARE(second.back(), (TPiece{0, 5 * 22, u"50"_qs}));
}

// An empty line counts 0 in the rule: it breaks only when y passes 1000.
void PrinterTextDeviceTest::emptyLinesBreakOnlyPastTheBottom() {
  TFakePrintSurface surface;
  TPrinterTextDevice device(surface);
  for (int i = 0; i < 50; ++i) device.WriteLine(QString());  // y = 1000
  QCOMPARE(surface.Pages().size(), 1u);
  QCOMPARE(device.Y(), 1000);
  device.WriteLine(QString());
  QCOMPARE(surface.Pages().size(), 2u);
  QCOMPARE(device.Y(), 0);
  device.WriteLine(u"x"_qs);
  QCOMPARE(Describe({surface.Pages()[1]}), Describe(TPages{{{0, 0, u"x"_qs}}}));
}

// A character that cannot fit even a whole line is drawn where it stands
// (clipped), one per line, instead of wrapping without end.
void PrinterTextDeviceTest::characterWiderThanThePageStillProgresses() {
  TFakePrintSurface surface({15, 1000});
  TPrinterTextDevice device(surface);
  device.WriteLine(u"WaW"_qs);
  QCOMPARE(Describe(surface.Pages()),
           Describe(TPages{{{0, 0, u"W"_qs}, {0, 22, u"a"_qs}, {0, 44, u"W"_qs}}}));
}

// A line of 200,001 characters wraps into 2,500 lines of 80 and a last one;
// finding each break measures a few heads near the page's width, never the
// whole rest of the line (250 million characters measured in all).
void PrinterTextDeviceTest::longLineCostsWhatItPrints() {
  TFakePrintSurface surface({800, 1'000'000});
  TPrinterTextDevice device(surface);
  const int length = 200'000;
  device.WriteLine(Chars(length) + u'W');
  const QStringList lines = surface.Lines();
  QCOMPARE(lines.size(), length / 80 + 1);
  QCOMPARE(lines.front(), Chars(80));
  QCOMPARE(lines[lines.size() - 2], Chars(80));
  QCOMPARE(lines.back(), u"W"_qs);
  QCOMPARE_LT(surface.MeasuredChars(), 20LL * length);
}

void PrinterTextDeviceTest::closeEndsTheJobOnce() {
  TFakePrintSurface surface;
  TPrinterTextDevice device(surface);
  device.Write(u"tail"_qs);
  QCOMPARE(surface.EndDocs(), 0);
  device.Close();
  QCOMPARE(surface.EndDocs(), 1);
  QCOMPARE(Describe(surface.Pages()), Describe(TPages{{{0, 0, u"tail"_qs}}}));
}

QTEST_GUILESS_MAIN(PrinterTextDeviceTest)
#include "PrinterTextDeviceTest.moc"
