// The printout of an outline on a surface with fixed metrics: which nodes get
// a line under each choice, their indentation, the title and the empty line,
// and the font handed to the printer. Outlines are written as indented text:
// one tab per level, "+" before the text of an expanded node.
#include <QtTest>

#include "outline/TreeNodes.h"
#include "FakePrintSurface.h"
#include "print/Printout.h"

namespace {

// The fixture outline: A open with B closed (C open below it), E closed with
// F open below it, and the leaves C1, C2, D, G, H.
const char* const Fixture =
    "+A\n"
    "\tB\n"
    "\t\t+C\n"
    "\t\t\tC1\n"
    "\t\tC2\n"
    "\tD\n"
    "E\n"
    "\t+F\n"
    "\t\tG\n"
    "H\n";

// Three roots without children: with collapsed nodes left out, none of them counts as an open
// branch.
const char* const RootLeaves = "A\nB\nC\n";

// Turns the indented text into nodes. parents holds the path from a root to the last node added,
// so a node's parent is the entry one level above it. A line may go at most one level deeper than
// the line before; a bigger jump would pad the path with nulls and pass a null parent, as for a
// root.
void Build(TTreeNodes& nodes, const QString& outline) {
  std::vector<TTreeNode*> parents;
  std::vector<TTreeNode*> toExpand;
  for (const QString& line : outline.split(u'\n', Qt::SkipEmptyParts)) {
    qsizetype level = 0;
    while (line[level] == u'\t') ++level;
    QString text = line.mid(level);
    const bool expanded = text.startsWith(u'+');
    if (expanded) text.remove(0, 1);
    // Cuts off what earlier lines left deeper in the path: after C1 at level 3, C2 at level 2
    // shortens it to A, B, so B becomes the parent.
    parents.resize(level);
    TTreeNode* node = nodes.AddChild(level ? parents.back() : nullptr, text.toStdString());
    parents.push_back(node);
    if (expanded) toExpand.push_back(node);
  }
  // Expanding waits until the whole outline is built, since a node has no children yet when its
  // own line is read.
  for (TTreeNode* node : toExpand) node->Expand(false);
}

// Searches in index order for the exact text and returns the first match, so a text used as a
// selection should be unique in its outline. Null if there is none.
TTreeNode* Find(TTreeNodes& nodes, const QString& text) {
  for (int i = 0; i < nodes.GetCount(); ++i)
    if (nodes.GetNodeFromIndex(i)->Text() == text.toStdString()) return nodes.GetNodeFromIndex(i);
  return nullptr;
}

// The decoder handed to PrintOutline. Build stores texts with toStdString, which encodes as UTF-8,
// so this gives Cyrillic texts back unchanged.
QString Utf8(std::string_view bytes) {
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace

// Qt Test runs a slot with a _data partner once per row of that partner's table, and the other
// slots once.
class PrintoutTest : public QObject {
  Q_OBJECT

 private slots:
  void lines_data();
  void lines();
  void printerFont_data();
  void printerFont();
  void pixelSizedViewFont();
  void surfaceGetsThePrinterFontAndColour();
  void repeatChar_data();
  void repeatChar();
};

// printed is the whole expected output, title and empty line included, with \n after each line and
// five spaces per level. An empty selected means that no node is selected.
void PrintoutTest::lines_data() {
  QTest::addColumn<QString>("outline");
  QTest::addColumn<QString>("title");
  QTest::addColumn<bool>("fromSelected");
  QTest::addColumn<QString>("selected");
  QTest::addColumn<bool>("allBranches");
  QTest::addColumn<bool>("collapsed");
  QTest::addColumn<QString>("printed");

  const QString fixture = QString::fromLatin1(Fixture);
  const QString head = u"plan.txt\n\n"_qs;

  // From the roots, the four combinations.
  QTest::newRow("collapsed on, as expanded: what the tree shows")
      << fixture << u"plan.txt"_qs << false << QString() << false << true
      << head + u"A\n     B\n     D\nE\nH\n"_qs;
  // The closed B and E no longer hide what lies below them: all ten nodes get lines, C1 at level 3
  // with fifteen spaces.
  QTest::newRow("collapsed on, all branches: every node")
      << fixture << u"plan.txt"_qs << false << QString() << true << true
      << head +
             u"A\n     B\n          C\n               C1\n          C2\n     D\nE\n     F\n"
             u"          G\nH\n"_qs;
  // C and F are open too, but lie below the closed B and E, so only A is left.
  QTest::newRow("collapsed off, as expanded: open branches under open ancestors")
      << fixture << u"plan.txt"_qs << false << QString() << false << false << head + u"A\n"_qs;
  // C keeps the ten spaces of level 2 although its parent B gets no line: the indent follows the
  // level, not the lines printed above.
  QTest::newRow("collapsed off, all branches: every open branch")
      << fixture << u"plan.txt"_qs << false << QString() << true << false
      << head + u"A\n          C\n     F\n"_qs;

  // From a selected node: its line with its level in the whole outline.
  QTest::newRow("selected at level 2: ten spaces, children fifteen")
      << fixture << u"plan.txt"_qs << true << u"C"_qs << false << true
      << head + u"          C\n               C1\n"_qs;
  // C1 shows because C is open, not because B was selected.
  QTest::newRow("selected collapsed: its children all the same, grandchildren as expanded")
      << fixture << u"plan.txt"_qs << true << u"B"_qs << false << true
      << head + u"     B\n          C\n               C1\n          C2\n"_qs;
  QTest::newRow("selected leaf, collapsed off: its line whatever the options")
      << fixture << u"plan.txt"_qs << true << u"D"_qs << false << false << head + u"     D\n"_qs;
  // E is closed and gets its line only as the selected node; F is open, while the leaf G is left
  // out.
  QTest::newRow("selected, collapsed off, all branches")
      << fixture << u"plan.txt"_qs << true << u"E"_qs << true << false << head + u"E\n     F\n"_qs;
  // There is no fall back to the whole outline when nothing is selected.
  QTest::newRow("from the selected node with none selected: title and empty line")
      << fixture << u"plan.txt"_qs << true << QString() << false << true << head;

  QTest::newRow("empty title: an empty first line, then the empty line")
      << fixture << QString() << false << QString() << false << true
      << u"\n\nA\n     B\n     D\nE\nH\n"_qs;
  QTest::newRow("root leaves with collapsed off: title and empty line only")
      << QString::fromLatin1(RootLeaves) << u"plan.txt"_qs << false << QString() << false << false
      << head;
  // The seven spaces before "a" are five of indent and two of the text's own.
  QTest::newRow("texts are printed unchanged, spaces and all")
      << u"+Вершина\n\t  a  b \n"_qs << u" Заголовок "_qs << false << QString() << false << true
      << u" Заголовок \n\nВершина\n       a  b \n"_qs;
}

void PrintoutTest::lines() {
  QFETCH(QString, outline);
  QFETCH(QString, selected);
  TTreeNodes nodes;
  Build(nodes, outline);
  TPrintOptions options;
  QFETCH(bool, fromSelected);
  options.FromSelected = fromSelected;
  QFETCH(bool, allBranches);
  options.AllBranches = allBranches;
  QFETCH(bool, collapsed);
  options.PrintCollapsedNodes = collapsed;
  TTreeNode* selectedNode = selected.isEmpty() ? nullptr : Find(nodes, selected);
  // Catches a misspelt selection, which would otherwise pass as "none selected" and test another
  // case.
  QVERIFY(selected.isEmpty() || selectedNode);

  TFakePrintSurface surface;
  QFETCH(QString, title);
  PrintOutline(nodes, selectedNode, title, options, surface, QFont(), Qt::black, Utf8);

  // Holds for each row, so the job must end exactly once even when no node is printed.
  QCOMPARE(surface.EndDocs(), 1);
  QFETCH(QString, printed);
  QStringList expected = printed.split(u'\n');
  expected.removeLast();  // after the last line's end
  // Empty lines at the end leave nothing on the page to read back.
  QStringList printedLines = surface.Lines();
  while (printedLines.size() < expected.size() && expected.last().isEmpty()) expected.removeLast();
  // The trimming stops at the number of lines read back, so a missing line with text or a surplus
  // line still fails here.
  QCOMPARE(printedLines, expected);
}

void PrintoutTest::printerFont_data() {
  QTest::addColumn<double>("points");
  QTest::addColumn<int>("dpi");
  QTest::addColumn<int>("pixels");
  // Whole points first, then points * dpi / 72 rounded.
  QTest::newRow("8 pt at 600 dpi") << 8.0 << 600 << 67;
  // 9 * 600 / 72 = 75, while 9.4 points left unrounded would give 78.
  QTest::newRow("9.4 pt rounds down to 9") << 9.4 << 600 << 75;
  // 10 * 600 / 72 = 83.3, so 83; 9.5 points left unrounded would give 79.
  QTest::newRow("9.5 pt rounds up to 10") << 9.5 << 600 << 83;
  QTest::newRow("12 pt at 1200 dpi") << 12.0 << 1200 << 200;
  QTest::newRow("10 pt at 300 dpi") << 10.0 << 300 << 42;
}

void PrintoutTest::printerFont() {
  QFont view(u"DejaVu Serif"_qs);
  QFETCH(double, points);
  view.setPointSizeF(points);
  view.setBold(true);
  view.setItalic(true);
  view.setUnderline(true);
  QFETCH(int, dpi);
  const QFont printer = PrinterFont(view, dpi);
  QFETCH(int, pixels);
  QCOMPARE(printer.pixelSize(), pixels);
  QCOMPARE(printer.family(), view.family());
  QVERIFY(printer.bold());
  QVERIFY(printer.italic());
  QVERIFY(printer.underline());
  // Never set on view, so it must not appear in the copy either.
  QVERIFY(!printer.strikeOut());
}

// The window's initial font is sized in pixels: its size in points is taken
// at the screen's resolution, then rounded.
void PrintoutTest::pixelSizedViewFont() {
  // Elsewhere the same pixels are other point sizes: at 120 dpi, 14 pixels are 8.4 pt, which would
  // end as 67 instead of 92.
  if (QGuiApplication::primaryScreen()->logicalDotsPerInchY() != 96)
    QSKIP("the expected sizes assume a 96 dpi screen");
  QFont view(u"DejaVu Sans"_qs);
  view.setPixelSize(11);  // 8.25 pt
  QCOMPARE(PrinterFont(view, 600).pixelSize(), 67);
  view.setPixelSize(14);  // 10.5 pt
  // 10.5 rounds up to 11, and 11 * 600 / 72 = 91.7 gives 92; rounding down to 10 would give 83.
  QCOMPARE(PrinterFont(view, 600).pixelSize(), 92);
}

void PrintoutTest::surfaceGetsThePrinterFontAndColour() {
  TTreeNodes nodes;
  Build(nodes, u"A\n"_qs);
  QFont view(u"DejaVu Sans"_qs);
  view.setPointSize(11);
  view.setStrikeOut(true);
  // At 720 dpi a point is ten pixels, so 11 pt must arrive as exactly 110, which shows that the
  // surface's own resolution is used. The other arguments repeat the defaults to reach that one.
  TFakePrintSurface surface({800, 1000}, 10, 20, 720);
  PrintOutline(nodes, nullptr, u"t"_qs, TPrintOptions{}, surface, view, QColor(200, 10, 30), Utf8);
  QCOMPARE(surface.Font().pixelSize(), 110);
  QVERIFY(surface.Font().strikeOut());
  QCOMPARE(surface.Color(), QColor(200, 10, 30));
}

void PrintoutTest::repeatChar_data() {
  QTest::addColumn<QChar>("c");
  QTest::addColumn<int>("count");
  QTest::addColumn<QString>("result");
  QTest::newRow("zero") << QChar(u' ') << 0 << QString();
  // A count below zero gives an empty string, just as zero does.
  QTest::newRow("negative") << QChar(u' ') << -5 << QString();
  QTest::newRow("one") << QChar(u'x') << 1 << u"x"_qs;
  // The indent of a node at level 3.
  QTest::newRow("fifteen spaces") << QChar(u' ') << 15 << u"               "_qs;
}

void PrintoutTest::repeatChar() {
  QFETCH(QChar, c);
  QFETCH(int, count);
  QFETCH(QString, result);
  // QString compares null and empty as equal, so the first two rows accept either.
  QCOMPARE(RepeatChar(c, count), result);
}

// QFont and primaryScreen() need a GUI application object, which this macro creates and the
// guiless one does not.
QTEST_MAIN(PrintoutTest)
#include "PrintoutTest.moc"
