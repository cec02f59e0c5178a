// What the file dialog's list writes: sizes with the Russian plural of
// "байт" and Russian units, and a Russian type for every kind of entry,
// also for a content type the system names only in English.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include "toolkit/Application.h"
#include "toolkit/FileListColumns.h"

class FileListColumnsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void sizes_data();
  void sizes();
  void types_data();
  void types();
  void aFileThatNeverAnswersIsNotRead();
  void aTypeTheSystemNamesOnlyInEnglish();
};

// The program's locale: numbers as Russian writes them, content types in
// Russian where the system has them so.
void FileListColumnsTest::initTestCase() {
  TApplication::UseRussian(*qobject_cast<QApplication*>(qApp));
}

void FileListColumnsTest::sizes_data() {
  QTest::addColumn<qint64>("bytes");
  QTest::addColumn<QString>("text");
  QTest::newRow("none") << qint64(0) << "0 байт";
  QTest::newRow("one") << qint64(1) << "1 байт";
  QTest::newRow("two to four") << qint64(3) << "3 байта";
  QTest::newRow("five and more") << qint64(5) << "5 байт";
  QTest::newRow("eleven") << qint64(11) << "11 байт";
  QTest::newRow("twelve to fourteen") << qint64(12) << "12 байт";
  QTest::newRow("twenty-one") << qint64(21) << "21 байт";
  QTest::newRow("twenty-two") << qint64(22) << "22 байта";
  QTest::newRow("a hundred and twelve") << qint64(112) << "112 байт";
  // Thousands apart by a no-break space.
  QTest::newRow("the most bytes") << qint64(1023) << "1\u00a0023 байта";
  QTest::newRow("one kibibyte") << qint64(1024) << "1,00 КБ";
  QTest::newRow("kibibytes") << qint64(1536) << "1,50 КБ";
  QTest::newRow("mebibytes") << (qint64(3) << 20) << "3,00 МБ";
  QTest::newRow("gibibytes") << (qint64(5) << 30) + (qint64(1) << 29) << "5,50 ГБ";
  QTest::newRow("tebibytes") << (qint64(1) << 40) << "1,00 ТБ";
}

void FileListColumnsTest::sizes() {
  QFETCH(qint64, bytes);
  QFETCH(QString, text);
  QCOMPARE(FileSizeText(bytes), text);
}

void FileListColumnsTest::types_data() {
  QTest::addColumn<QString>("entry");  // as made in a fresh folder
  QTest::addColumn<QString>("type");
  QTest::newRow("a folder") << "folder/"
                            << "Папка";
  QTest::newRow("a text file") << "a.txt"
                               << "Текстовый документ";
  QTest::newRow("an empty text file") << "empty.txt"
                                      << "Текстовый документ";
  QTest::newRow("a link to a folder") << "folder-link -> folder/"
                                      << "Папка";
  QTest::newRow("a link to nothing") << "broken.txt -> nowhere"
                                     << "Ярлык";
  QTest::newRow("bytes of no known kind") << "blob"
                                          << "Неизвестно";
  QTest::newRow("the root of the file system") << "/"
                                               << "Диск";
  QTest::newRow("an empty file without a suffix") << "empty"
                                                  << "Пустой документ";
}

void FileListColumnsTest::types() {
  QFETCH(QString, entry);
  QFETCH(QString, type);
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  QVERIFY(QDir(dir.path()).mkdir("folder"));
  QString path = entry == "/" ? entry : dir.filePath(entry.section(" -> ", 0, 0));
  if (entry.contains(" -> ")) {
    QVERIFY(QFile::link(entry.section(" -> ", 1), path));
  } else if (!entry.endsWith(u'/')) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    if (entry == "a.txt") file.write("Новый узел\r\n");
    if (entry == "blob") file.write(QByteArray("\x00\x01\x02\xff\xfe\x00\x9c", 7));
  }
  QCOMPARE(TFileTypes().type(QFileInfo(path)), type);
}

// The kernel's /proc/kmsg says it is empty and, to root, never answers a
// read: it is typed as empty, at once (the list asks for types while
// a path is typed into the name field).
void FileListColumnsTest::aFileThatNeverAnswersIsNotRead() {
  QFile kmsg(QStringLiteral("/proc/kmsg"));
  if (!kmsg.open(QIODevice::ReadOnly)) QSKIP("/proc/kmsg cannot be opened here (needs root)");
  kmsg.close();
  auto done = std::make_shared<std::atomic<bool>>(false);
  auto type = std::make_shared<QString>();
  // A thread of its own, so that a read that never ends fails the test
  // rather than hanging it.
  std::thread([done, type] {
    *type = TFileTypes().type(QFileInfo(QStringLiteral("/proc/kmsg")));
    done->store(true);
  }).detach();
  QTRY_VERIFY_WITH_TIMEOUT(done->load(), 5000);
  QCOMPARE(*type, QStringLiteral("Пустой документ"));
}

// The system's names of content types are not all in Russian: such a file is
// named by its suffix.
void FileListColumnsTest::aTypeTheSystemNamesOnlyInEnglish() {
  const QList<QMimeType> all = QMimeDatabase().allMimeTypes();
  const auto english = std::find_if(all.begin(), all.end(), [](const QMimeType& mime) {
    const QString comment = mime.comment();
    return !comment.isEmpty() && std::none_of(comment.begin(), comment.end(), [](QChar c) {
      return c.script() == QChar::Script_Cyrillic;
    });
  });
  if (english == all.end()) QSKIP("the system names every content type in Russian");
  QCOMPARE(TFileTypes::FileType(*english, QStringLiteral("toml")), QStringLiteral("Файл TOML"));
  QCOMPARE(TFileTypes::FileType(*english, QString()), QStringLiteral("Файл"));
  // One it names in Russian keeps its name.
  const QMimeType text = QMimeDatabase().mimeTypeForName(QStringLiteral("text/plain"));
  QCOMPARE(TFileTypes::FileType(text, QStringLiteral("txt")), QStringLiteral("Текстовый документ"));
}

QTEST_MAIN(FileListColumnsTest)
#include "FileListColumnsTest.moc"
