// Type-ahead in the tree view: keys typed into the view select the row that
// Qt's own search (QAbstractItemView::keyboardSearch, decoding every row's
// label) selects for the same keys, on a twin view of the same outline, key
// after key; in UTF-8 and in Windows-1251 outlines.
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <climits>
#include <random>

#include "TreeViewTestSupport.h"
#include "toolkit/TreeView.h"

namespace {

// Rows: Alpha, apple, Aardvark, aardwolf, Banana (closed over avocado),
// berry, Ёлка, ель, бета, "Бета два", an empty label, zeta.
const char kOutline[] =
    "Alpha\n"
    "\tapple\n"
    "\tAardvark\n"
    "\taardwolf\n"
    "\tBanana\n"
    "\t\tavocado\n"
    "\tberry\n"
    "\tЁлка\n"
    "\tель\n"
    "бета\n"
    "Бета два\n"
    "(empty)\n"
    "zeta\n";

std::string Bytes(const QString& text, TTextEncoding encoding) {
  const std::optional<std::string> bytes = EncodeText(text, encoding);
  if (!bytes) qFatal("the test text has no bytes in the encoding");
  return *bytes;
}

QString Label(const TTreeNode* node, TTextEncoding encoding) {
  return node ? DecodeText(node->Text(), encoding) : QStringLiteral("(none)");
}

// The keys of one step: a character (a surrogate pair is one key).
QStringList Keys(const QString& text) {
  QStringList keys;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    keys << text.mid(i, n);
    i += n - 1;
  }
  return keys;
}

// Two views of the same outline: ours, typed into with key presses, and a
// twin searched by Qt's own keyboardSearch. The clock is the real one; the
// keys of a step come within the input interval, and between steps the
// interval is made to pass.
class TTwins {
 public:
  // Each line is a node: its level in leading tabs, then its text's bytes.
  TTwins(const std::vector<std::string>& lines, TTextEncoding encoding) : m_encoding(encoding) {
    for (TTreeView* view : {&ours, &qts}) {
      view->SetEncoding(encoding);
      std::vector<TTreeNode*> parents;
      for (const std::string& line : lines) {
        const std::size_t level = std::min(line.find_first_not_of('\t'), line.size());
        parents.resize(level);
        parents.push_back(
            view->Items().AddChild(level ? parents[level - 1] : nullptr, line.substr(level)));
      }
    }
  }
  ~TTwins() { QApplication::setKeyboardInputInterval(m_interval); }

  TTreeNode* Node(TTreeView& view, int index) { return view.Items().GetNodeFromIndex(index); }
  int Row(TTreeView& view) { return view.Items().VisibleRowOf(view.GetSelection()); }

  // Types keys, the interval passing before the first one; empty when both
  // views select the same row after every key, else where they part.
  QString Type(const QString& text) {
    QString parting;
    bool first = true;
    for (const QString& key : Keys(text)) {
      if (first) {
        // Both views' clocks were last restarted before this one started.
        QApplication::setKeyboardInputInterval(0);
        QElapsedTimer passed;
        passed.start();
        while (passed.elapsed() < 1) {
        }
      }
      QTest::sendKeyEvent(QTest::Click, &ours, Qt::Key_unknown, key, {});
      qts.QAbstractItemView::keyboardSearch(key);
      if (first) QApplication::setKeyboardInputInterval(INT_MAX);
      first = false;
      if (parting.isEmpty() && Row(ours) != Row(qts))
        parting = QStringLiteral("after '%1' of '%2': ours %3 (row %4), Qt's %5 (row %6)")
                      .arg(key, text, Label(ours.GetSelection(), m_encoding))
                      .arg(Row(ours))
                      .arg(Label(qts.GetSelection(), m_encoding))
                      .arg(Row(qts));
    }
    return parting;
  }

  TTreeView ours, qts;

 private:
  TTextEncoding m_encoding;
  int m_interval = QApplication::keyboardInputInterval();
};

std::vector<std::string> FixtureLines(TTextEncoding encoding) {
  std::vector<std::string> lines;
  for (const QString& line : QString::fromUtf8(kOutline).split(u'\n', Qt::SkipEmptyParts))
    lines.push_back(line == u"(empty)" ? std::string() : Bytes(line, encoding));
  return lines;
}

// --- Random outlines and keys, for the odd cases -------------------------------

// Characters that case folding treats specially: the long s and the Kelvin
// sign fold to s and k, the Greek final sigma to sigma, the micro sign to mu,
// the capital sharp s and the dotted and dotless i to themselves; characters
// Windows-1251 has no byte for; U+FFFD, which invalid UTF-8 decodes to; and
// letters outside the basic plane.
const char16_t kAlphabet[] =
    u"aAbBsS\u017FkK\u212A\u00DF\u1E9E\u00B5\u03BC\u039C\u03C3\u03C2\u03A3\u0451\u0401\u0435"
    u"\u0415\u0130\u0131iI\u01C5\u01C6\u01C4\u20AC \uFFFD\U00010400\U00010428";

QString RandomText(std::mt19937& random, int maxLength) {
  QString text;
  const int length = static_cast<int>(random() % static_cast<unsigned>(maxLength + 1));
  const QString alphabet = QString::fromUtf16(kAlphabet);
  const QStringList chars = Keys(alphabet);
  for (int i = 0; i < length; ++i) text += chars[static_cast<qsizetype>(random() % chars.size())];
  return text;
}

// A label's bytes: the text's, where it has them, with now and then bytes
// that are no UTF-8 (and mean other letters in Windows-1251): a lone lead,
// a stray continuation, an overlong form, an encoded surrogate, a byte-order
// mark.
std::string RandomLabel(std::mt19937& random, TTextEncoding encoding) {
  static const char* const kOdd[] = {"\xC3",         "\x80", "\xC0\x80", "\xED\xA0\x80",
                                     "\xEF\xBB\xBF", "\xFF", "\xE2\x82"};
  std::string bytes;
  const int parts = 1 + static_cast<int>(random() % 3);
  for (int p = 0; p < parts; ++p) {
    if (random() % 4 == 0) {
      bytes += kOdd[random() % std::size(kOdd)];
    } else {
      const std::optional<std::string> text = EncodeText(RandomText(random, 3), encoding);
      if (text) bytes += *text;
    }
  }
  return bytes;
}

}  // namespace

class LabelSearchTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QApplication::setKeyboardInputInterval(INT_MAX); }

  void typedKeysSelectTheRowQtsSearchSelects_data() {
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QString>("selected");  // before the keys; empty for none
    // Steps of keys: the interval passes before each step, not within one.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("expected");
    struct Case {
      const char* name;
      const char* selected;
      QStringList steps;
      const char* expected;
    };
    const Case cases[] = {
        {"the next row below the current one", "Alpha", {"a"}, "apple"},
        {"keys within the interval add up", "Alpha", {"be"}, "berry"},
        {"after the interval a new search", "Alpha", {"b", "a"}, "Alpha"},
        // A repeated key searches from below the current row, for the
        // whole text: "aa", then "aaa".
        {"a repeated key searches below the current row", "apple", {"aaa"}, "aardwolf"},
        {"a repeated key goes round too", "aardwolf", {"aa"}, "Aardvark"},
        {"a key in another case is no repeat", "apple", {"aA"}, "Aardvark"},
        {"round from the last row to the top", "zeta", {"b"}, "Banana"},
        {"no match leaves the selection", "berry", {"q"}, "berry"},
        {"no match after a match", "Alpha", {"bq"}, "Banana"},
        {"rows in a closed branch are not found", "Alpha", {"av"}, "apple"},
        {"nothing selected: from the first row", "", {"a"}, "Alpha"},
        {"Cyrillic capitals find small letters", "Alpha", {"БЕТ"}, "бета"},
        {"Cyrillic small letters find capitals", "Alpha", {"ёл"}, "Ёлка"},
        {"Ё is not Е", "Alpha", {"е"}, "ель"},
        {"a space in the typed text", "Alpha", {"бета "}, "Бета два"},
        {"the empty label is passed over", "Бета два", {"z"}, "zeta"},
        {"a character without a byte in Windows-1251", "Alpha", {"ß"}, "Alpha"},
    };
    for (const TTextEncoding encoding : {TTextEncoding::Utf8, TTextEncoding::Windows1251})
      for (const Case& c : cases)
        QTest::addRow("%s: %s", encoding == TTextEncoding::Utf8 ? "UTF-8" : "1251", c.name)
            << static_cast<int>(encoding) << QString::fromUtf8(c.selected) << c.steps
            << QString::fromUtf8(c.expected);
  }

  void typedKeysSelectTheRowQtsSearchSelects() {
    QFETCH(int, encoding);
    QFETCH(QString, selected);
    QFETCH(QStringList, steps);
    QFETCH(QString, expected);
    const auto e = static_cast<TTextEncoding>(encoding);
    TTwins twins(FixtureLines(e), e);
    for (TTreeView* view : {&twins.ours, &twins.qts}) {
      Find(view->Items(), Bytes(QStringLiteral("Alpha"), e))->Expand(false);
      if (!selected.isEmpty()) Find(view->Items(), Bytes(selected, e))->SetSelected(true);
    }
    for (const QString& step : steps) QCOMPARE(twins.Type(step), QString());
    QCOMPARE(Label(twins.ours.GetSelection(), e), expected);
  }

  // Random outlines of odd labels (invalid UTF-8 among them), random
  // branches open, random keys with pauses: ours and Qt's agree on every key.
  void randomKeysOverOddLabelsAgreeWithQt_data() {
    QTest::addColumn<int>("encoding");
    QTest::newRow("UTF-8") << static_cast<int>(TTextEncoding::Utf8);
    QTest::newRow("1251") << static_cast<int>(TTextEncoding::Windows1251);
  }

  void randomKeysOverOddLabelsAgreeWithQt() {
    QFETCH(int, encoding);
    const auto e = static_cast<TTextEncoding>(encoding);
    std::mt19937 random(23);
    int matched = 0;
    for (int outline = 0; outline < 12; ++outline) {
      std::vector<std::string> lines;
      int level = 0;
      for (int i = 0; i < 40; ++i) {
        level = i == 0 ? 0 : std::max(0, level + static_cast<int>(random() % 3) - 1);
        lines.push_back(std::string(static_cast<std::size_t>(level), '\t') +
                        RandomLabel(random, e));
      }
      TTwins twins(lines, e);
      std::vector<bool> open;
      for (int i = 0; i < twins.ours.Items().GetCount(); ++i) open.push_back(random() % 3 != 0);
      for (TTreeView* view : {&twins.ours, &twins.qts})
        for (int i = 0; i < view->Items().GetCount(); ++i)
          if (open[static_cast<std::size_t>(i)]) twins.Node(*view, i)->Expand(false);
      for (int sequence = 0; sequence < 25; ++sequence) {
        const QString before = Label(twins.ours.GetSelection(), e);
        QCOMPARE(twins.Type(RandomText(random, 3)), QString());
        if (Label(twins.ours.GetSelection(), e) != before) ++matched;
      }
    }
    // The keys found rows often enough for the agreement to mean something.
    QVERIFY2(matched > 40, qPrintable(QString::number(matched)));
  }

  // A label longer than the view shows ends in an ellipsis, which the
  // typed text is compared with as Qt compares it.
  void aLongLabelIsComparedAsShown() {
    std::string longLabel;
    while (longLabel.size() < static_cast<std::size_t>(kShownLabelChars) + 10) longLabel += "ab";
    const QString shown = QString::fromLatin1(longLabel).left(kShownLabelChars);
    TTwins twins({"a", longLabel}, TTextEncoding::Utf8);
    QCOMPARE(twins.Type(shown + QChar(0x2026)), QString());
    QCOMPARE(twins.ours.GetSelection(), twins.Node(twins.ours, 1));
  }
};

QTEST_MAIN(LabelSearchTest)
#include "LabelSearchTest.moc"
