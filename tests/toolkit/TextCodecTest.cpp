// The text codec: Windows-1251 both ways, UTF-8 validation and encoding, and
// the refusal of characters an encoding cannot hold.
#include <QTest>

#include "toolkit/TextCodec.h"

// Table-driven checks of the text codec's functions, where Qt Test runs a slot ending in _data
// first and then its namesake once for each row it added. Expected results are written out by hand
// as bytes or code points, and encoded text is also decoded again to show that nothing was lost.
// The slots share no state, so they can run in any order or alone. Raw input travels as
// std::string, which can hold NULs and malformed bytes; the metatype declaration here lets such
// strings be table columns, so it must come before the class.
Q_DECLARE_METATYPE(std::string)

namespace {

// Takes ints because a value such as 0xD0 in braces would be a narrowing error where char is
// signed. Each value should lie in 0 to 255, as the cast keeps just the low byte.
std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int v : values) bytes.push_back(static_cast<char>(v));
  return bytes;
}

}  // namespace

class TextCodecTest : public QObject {
  Q_OBJECT

 private slots:
  // Rows sit where the mapping is irregular or a range begins or ends: 0xC0 to 0xFF runs from
  // U+0410 to U+044F, while 0x80 to 0xBF is scattered. Byte 0x98 has no character in Windows-1251
  // and is expected as U+0098, so that it too can be encoded back.
  void windows1251Characters_data() {
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("unicode");
    const struct {
      const char* name;
      int byte, unicode;
    } rows[] = {
        {"nul", 0x00, 0x0000},          {"tab", 0x09, 0x0009},       {"A", 0x41, 0x0041},
        {"del", 0x7F, 0x007F},          {"Dje", 0x80, 0x0402},       {"low quote", 0x82, 0x201A},
        {"euro", 0x88, 0x20AC},         {"undefined", 0x98, 0x0098}, {"trade", 0x99, 0x2122},
        {"dzhe", 0x9F, 0x045F},         {"nbsp", 0xA0, 0x00A0},      {"Yo", 0xA8, 0x0401},
        {"Ukrainian Ie", 0xAA, 0x0404}, {"Ghe up", 0xA5, 0x0490},    {"yo", 0xB8, 0x0451},
        {"numero", 0xB9, 0x2116},       {"yi", 0xBF, 0x0457},        {"A cyr", 0xC0, 0x0410},
        {"Ya", 0xDF, 0x042F},           {"a cyr", 0xE0, 0x0430},     {"ya", 0xFF, 0x044F},
    };
    for (const auto& row : rows) QTest::newRow(row.name) << row.byte << row.unicode;
  }
  void windows1251Characters() {
    QFETCH(int, byte);
    QFETCH(int, unicode);
    const std::string bytes = Bytes({byte});
    const QString text = DecodeText(bytes, TTextEncoding::Windows1251);
    QCOMPARE(text.size(), 1);
    QCOMPARE(text.at(0).unicode(), unicode);
    QCOMPARE(EncodeText(text, TTextEncoding::Windows1251), std::optional<std::string>(bytes));
  }

  // Every byte string survives a decode and an encode unchanged.
  void windows1251RoundTripOfAllBytes() {
    std::string all;
    // The counter is an int because a char could not reach 256 and the loop would not end.
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    const QString text = DecodeText(all, TTextEncoding::Windows1251);
    QCOMPARE(text.size(), 256);
    // The set drops duplicates, so 256 entries prove the mapping is one to one, without which
    // encoding could not restore each byte.
    QCOMPARE(QSet<QChar>(text.begin(), text.end()).size(), 256);  // no two bytes alike
    QCOMPARE(EncodeText(text, TTextEncoding::Windows1251), std::optional<std::string>(all));
  }

  void encodeRefusesWhatTheEncodingCannotHold_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<bool>("encodable");
    // The enum crosses the table as an int, which Qt can already store; the test casts it back.
    const int cp = static_cast<int>(TTextEncoding::Windows1251);
    const int u8 = static_cast<int>(TTextEncoding::Utf8);
    QTest::newRow("1251 russian") << QStringLiteral("Новый узел, №1 «да»") << cp << true;
    QTest::newRow("1251 empty") << QString() << cp << true;
    QTest::newRow("1251 latin e acute") << QStringLiteral("Привет é") << cp << false;
    QTest::newRow("1251 cjk") << QStringLiteral("узел 日") << cp << false;
    // In UTF-16 this emoji is the pair D83D DE00, so the encoder meets two units and must refuse
    // them rather than write a substitute.
    QTest::newRow("1251 emoji") << QStringLiteral("a\U0001F600") << cp << false;
    QTest::newRow("1251 replacement char") << QStringLiteral("\uFFFD") << cp << false;
    QTest::newRow("utf8 all planes") << QStringLiteral("Привет 日本 é \U0001F600") << u8 << true;
    // Lone surrogates are built from QChar values because a string literal cannot spell them. The
    // rows put one before another character, at the end, alone and in reversed order.
    QTest::newRow("utf8 lone high surrogate") << QString(QChar(0xD83D)) + "x" << u8 << false;
    QTest::newRow("utf8 lone high at end") << QString("x") + QChar(0xD83D) << u8 << false;
    QTest::newRow("utf8 lone low surrogate") << QString(QChar(0xDE00)) << u8 << false;
    QTest::newRow("utf8 reversed pair") << QString(QChar(0xDE00)) + QChar(0xD83D) << u8 << false;
  }
  void encodeRefusesWhatTheEncodingCannotHold() {
    QFETCH(QString, text);
    QFETCH(int, encoding);
    QFETCH(bool, encodable);
    const auto e = static_cast<TTextEncoding>(encoding);
    const std::optional<std::string> bytes = EncodeText(text, e);
    QCOMPARE(bytes.has_value(), encodable);
    // A refusal leaves no bytes to decode, so the round trip is checked just for encodable rows.
    if (bytes) QCOMPARE(DecodeText(*bytes, e), text);
  }

  void utf8EncodesAsTheStandardSays() {
    // One character for each UTF-8 length, with two of two bytes. U+0416 is 10000 010110 in bits:
    // the upper five go into the lead byte, 0xD0, and the lower six into the continuation, 0x96.
    const QString text = QStringLiteral("A\u00E9\u0416\u20AC\U0001F600");
    QCOMPARE(EncodeText(text, TTextEncoding::Utf8),
             std::optional<std::string>(
                 Bytes({0x41, 0xC3, 0xA9, 0xD0, 0x96, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80})));
    // QString's own UTF-8 decoder serves as a second opinion, independent of DecodeText.
    QCOMPARE(QString::fromStdString(*EncodeText(text, TTextEncoding::Utf8)), text);
  }

  void utf8Validation_data() {
    QTest::addColumn<std::string>("bytes");
    QTest::addColumn<bool>("valid");
    QTest::newRow("empty") << std::string() << true;
    QTest::newRow("ascii with tabs") << std::string("\tabc\r\n") << true;
    QTest::newRow("two bytes") << Bytes({0xD0, 0x9F}) << true;
    QTest::newRow("three bytes") << Bytes({0xE2, 0x82, 0xAC}) << true;
    QTest::newRow("four bytes") << Bytes({0xF0, 0x9F, 0x98, 0x80}) << true;
    // These bytes are U+10FFFF, the last code point; F4 90 80 80 below would be U+110000.
    QTest::newRow("highest") << Bytes({0xF4, 0x8F, 0xBF, 0xBF}) << true;
    // U+D7FF, one below the surrogates; ED A0 80 below would be U+D800. The lead byte is the same,
    // so the second byte has to decide.
    QTest::newRow("last before surrogates") << Bytes({0xED, 0x9F, 0xBF}) << true;
    // An overlong form spends more bytes than the value needs: C0 80 would give U+0000 and C1 BF
    // U+007F, both of which fit in one byte.
    QTest::newRow("overlong two") << Bytes({0xC0, 0x80}) << false;
    QTest::newRow("overlong two C1") << Bytes({0xC1, 0xBF}) << false;
    QTest::newRow("overlong three") << Bytes({0xE0, 0x80, 0x80}) << false;
    QTest::newRow("overlong four") << Bytes({0xF0, 0x80, 0x80, 0x80}) << false;
    QTest::newRow("surrogate") << Bytes({0xED, 0xA0, 0x80}) << false;
    QTest::newRow("above 10FFFF") << Bytes({0xF4, 0x90, 0x80, 0x80}) << false;
    QTest::newRow("F5 lead") << Bytes({0xF5, 0x80, 0x80, 0x80}) << false;
    QTest::newRow("FF") << Bytes({0xFF}) << false;
    QTest::newRow("stray continuation") << Bytes({0x41, 0x80}) << false;
    QTest::newRow("truncated two") << Bytes({0x41, 0xD0}) << false;
    QTest::newRow("truncated three") << Bytes({0xE2, 0x82}) << false;
    QTest::newRow("bad continuation") << Bytes({0xE2, 0x41, 0xAC}) << false;
    // CF announces a two-byte character, but F0 is no continuation byte, so the Russian word fails
    // as UTF-8 and is detected as Windows-1251.
    QTest::newRow("1251 russian") << Bytes({0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2}) << false;
    // Long ASCII runs are checked eight bytes at a time: what lies across or
    // after those words counts the same.
    QTest::newRow("character across a word")
        << std::string(7, 'a') + "\xD0\x9F" + "abcdefgh" << true;
    // Seventeen letters fill two words of eight and leave one over, so the bad byte comes in the
    // remainder. The next row uses sixteen, so its cut character starts right after a whole word.
    QTest::newRow("bad byte after long ascii") << std::string(17, 'a') + "\xFF" << false;
    QTest::newRow("truncated after long ascii") << std::string(16, 'a') + "\xE2\x82" << false;
    // Runs of two-byte characters are checked four at a time.
    QTest::newRow("four cyrillic letters") << std::string("Слов") << true;
    // The second pair has a proper continuation byte and just its lead is wrong, so checking
    // continuations alone would miss it.
    QTest::newRow("overlong among four")
        << Bytes({0xD0, 0x9F, 0xC1, 0xBF, 0xD0, 0x9F, 0xD0, 0x9F}) << false;
    QTest::newRow("C0 lead among four")
        << Bytes({0xD0, 0x9F, 0xD0, 0x9F, 0xD0, 0x9F, 0xC0, 0x80}) << false;
    // Four leads and four continuations, but not in alternating places, so the right totals must
    // not be enough to pass.
    QTest::newRow("missing continuation among four")
        << Bytes({0xD0, 0x9F, 0xD0, 0xD0, 0x9F, 0xD0, 0x9F, 0x9F}) << false;
    // The three-byte character moves the pairs after it to odd offsets, and the text must still
    // pass.
    QTest::newRow("three-byte lead among pairs")
        << Bytes({0xD0, 0x9F, 0xE2, 0x82, 0xAC, 0xD0, 0x9F, 0xD0, 0x9F}) << true;
    QTest::newRow("text after words")
        << "Глава первая\r\n\tРаздел " + std::string(9, ' ') + "\xC0\xAF" << false;
  }
  // A file's encoding, checked in pieces: the text ends at the first NUL,
  // wherever the pieces fall.
  void fileEncoding_data() {
    QTest::addColumn<std::string>("bytes");
    QTest::addColumn<int>("encoding");
    const int u8 = static_cast<int>(TTextEncoding::Utf8);
    const int cp = static_cast<int>(TTextEncoding::Windows1251);
    std::string lines;
    // About 5,900 bytes in lines of 13 to 15 bytes, so line ends and two-byte letters fall at many
    // different offsets.
    for (int i = 0; i < 400; ++i) lines += "\tУзел " + std::to_string(i) + "\r\n";
    QTest::newRow("utf8 in many lines") << lines << u8;
    QTest::newRow("bad byte in the last line") << lines + "\xCF\r\n" << cp;
    QTest::newRow("bad byte in the first line") << "\xCF\r\n" + lines << cp;
    // The NUL is added as a one-character std::string because a plain literal would be cut off at
    // it.
    QTest::newRow("bad byte after a NUL")
        << "a\r\n" + std::string(1, '\0') + lines + "\xCF\r\n"
        << u8;
    QTest::newRow("bad byte before a NUL")
        << lines + "\xCF" + std::string(1, '\0') + lines << cp;
    QTest::newRow("one long line") << std::string(5000, 'a') + "\xD0\x9F" << u8;
    QTest::newRow("NUL right after a letter, then a bad byte")
        << std::string("\xD0\x9F") + std::string(1, '\0') + "\xCF" << u8;
    // The NUL is the fourth of the first eight bytes and the bad byte comes after those eight, so
    // the scan has to notice the end inside a word.
    QTest::newRow("NUL inside a word of ASCII, then a bad byte")
        << std::string("abc") + std::string(1, '\0') + "defgh\xCF" << u8;
    // The text ends at the NUL, so D0 never gets its continuation and the file cannot be UTF-8.
    QTest::newRow("a lead byte cut by a NUL")
        << std::string("ab\xD0") + std::string(1, '\0') << cp;
    QTest::newRow("empty") << std::string() << u8;
  }
  void fileEncoding() {
    QFETCH(std::string, bytes);
    QFETCH(int, encoding);
    QCOMPARE(static_cast<int>(DetectFileEncoding(bytes)), encoding);
  }

  // A label is shown by its start: at most kShownLabelChars characters, never
  // half of one, and an ellipsis when the text goes on.
  void labelShown_data() {
    QTest::addColumn<std::string>("bytes");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QString>("shown");
    const int u8 = static_cast<int>(TTextEncoding::Utf8);
    const int cp = static_cast<int>(TTextEncoding::Windows1251);
    // Rows are computed from the constant, so they follow a changed limit, but it must stay even:
    // with an odd one, first(n - 2) below would split a surrogate pair.
    const int n = static_cast<int>(kShownLabelChars);
    const QString more(QChar(0x2026));
    auto times = [](const std::string& piece, int count) {
      std::string out;
      for (int i = 0; i < count; ++i) out += piece;
      return out;
    };
    QTest::newRow("short") << std::string("Узел") << u8 << u"Узел"_qs;
    QTest::newRow("exactly the limit") << std::string(n, 'a') << u8 << QString(n, u'a');
    QTest::newRow("one more") << std::string(n + 1, 'a') << u8 << QString(n, u'a') + more;
    // Each letter takes two bytes in UTF-8, so a limit counted in bytes would cut this label in
    // half.
    QTest::newRow("cyrillic at the limit, twice the bytes")
        << times("я", n) << u8 << QString(n, u'я');
    QTest::newRow("cyrillic past the limit") << times("я", n + 1) << u8 << QString(n, u'я') + more;
    QString faces;
    // The limit counts UTF-16 units and an emoji takes two, so n / 2 of them fill it exactly.
    for (int i = 0; i < n / 2; ++i) faces += u"😀"_qs;
    QTest::newRow("surrogate pairs kept whole") << times("😀", n) << u8 << faces + more;
    // The leading letter shifts the pairs by one. Were the limit 10, the letter and four emojis
    // would take 9 units and a fifth would need 11, so it is dropped whole and the label stays one
    // unit short.
    QTest::newRow("a pair across the limit")
        << "a" + times("😀", n) << u8 << u"a"_qs + faces.first(n - 2) + more;
    QTest::newRow("windows-1251") << std::string(n + 1, '\xC0') << cp << QString(n, u'А') + more;
    // A huge label must give the same short result. The string is built in memory while the table
    // is filled, so this row costs at least 200 MB.
    QTest::newRow("200 MB") << std::string(200'000'000, 'x') << u8 << QString(n, u'x') + more;
  }
  void labelShown() {
    QFETCH(std::string, bytes);
    QFETCH(int, encoding);
    QFETCH(QString, shown);
    const QString label = DecodeLabel(bytes, static_cast<TTextEncoding>(encoding));
    // Lengths come first, so a label cut at the wrong place fails with two plain numbers.
    QCOMPARE(label.size(), shown.size());
    QCOMPARE(label, shown);
  }

  void utf8Validation() {
    QFETCH(std::string, bytes);
    QFETCH(bool, valid);
    QCOMPARE(IsValidUtf8(bytes), valid);
    // The same rows pin down detection: whatever is not valid UTF-8, even by one byte, counts as
    // Windows-1251.
    QCOMPARE(DetectEncoding(bytes), valid ? TTextEncoding::Utf8 : TTextEncoding::Windows1251);
  }
};

// No widgets are used, so the test runs without a GUI application or a display.
QTEST_GUILESS_MAIN(TextCodecTest)
#include "TextCodecTest.moc"
