// The enabling rules of the file and editing commands, the save prompt and
// the decision after it, without a window.
#include <QtTest>

#include "main/FileRules.h"

// Each slot pairs with a _data function that fills a table, and QTest runs the slot once per row,
// fetching the columns by name. The slots pass those values to free functions and compare the
// results, so no state is carried from one row to the next. The three tables follow one path:
// which commands are enabled, what the prompt says, and whether the document may then be dropped.
class CommandRulesTest : public QObject {
  Q_OBJECT

 private slots:
  void fileRules_data();
  void fileRules();
  void savePrompt_data();
  void savePrompt();
  void dropDecision_data();
  void dropDecision();
};

void CommandRulesTest::fileRules_data() {
  QTest::addColumn<QString>("fileName");
  QTest::addColumn<bool>("modified");
  QTest::addColumn<bool>("newAndSaveAs");
  QTest::addColumn<bool>("save");
  QTest::addColumn<bool>("saveNeedsName");

  QTest::newRow("untouched default document")
      << QStringLiteral("БезИмени.txt") << false << false << false << true;
  // The name and the flag count separately: a change alone enables New and Save As, while the
  // default name still makes Save ask for one.
  QTest::newRow("modified default document")
      << QStringLiteral("БезИмени.txt") << true << true << true << true;
  QTest::newRow("saved file") << QStringLiteral("/home/u/plan.txt") << false << true << false
                              << false;
  QTest::newRow("modified file") << QStringLiteral("/home/u/plan.txt") << true << true << true
                                 << false;
  // The marker is the whole bare name, compared case-sensitively.
  QTest::newRow("a file saved as the default name")
      << QStringLiteral("/tmp/БезИмени.txt") << false << true << false << false;
  QTest::newRow("other case") << QStringLiteral("безимени.txt") << false << true << false << false;
  // The name is not trimmed before the comparison, so one extra space makes it an ordinary file
  // name.
  QTest::newRow("trailing space") << QStringLiteral("БезИмени.txt ") << false << true << false
                                  << false;
}

void CommandRulesTest::fileRules() {
  QFETCH(QString, fileName);
  QFETCH(bool, modified);
  QFETCH(bool, newAndSaveAs);
  // New and Save As share one expected column, so a rule that changes for only one of them needs a
  // column of its own.
  QCOMPARE(FileNewEnabled(fileName, modified), newAndSaveAs);
  QCOMPARE(SaveAsEnabled(fileName, modified), newAndSaveAs);
  QFETCH(bool, save);
  QCOMPARE(FileSaveEnabled(modified), save);
  QFETCH(bool, saveNeedsName);
  QCOMPARE(SaveNeedsName(fileName), saveNeedsName);
}

void CommandRulesTest::savePrompt_data() {
  QTest::addColumn<QString>("fileName");
  QTest::addColumn<QString>("prompt");
  QTest::newRow("default") << QStringLiteral("БезИмени.txt")
                           << QStringLiteral("Файл БезИмени.txt был изменен. Сохранить?");
  QTest::newRow("full path") << QStringLiteral("/home/u/plan.txt")
                             << QStringLiteral("Файл /home/u/plan.txt был изменен. Сохранить?");
  // Nothing in the name is read as a placeholder.
  QTest::newRow("percent signs") << QStringLiteral("/tmp/100%s %1 %%.txt")
                                 << QStringLiteral(
                                        "Файл /tmp/100%s %1 %%.txt был изменен. Сохранить?");
  // An empty name leaves both spaces around it, hence the double space in the expected text.
  QTest::newRow("empty") << QString() << QStringLiteral("Файл  был изменен. Сохранить?");
}

void CommandRulesTest::savePrompt() {
  QFETCH(QString, fileName);
  QFETCH(QString, prompt);
  QCOMPARE(SavePromptText(fileName), prompt);
}

// What Open and the close query decide once the prompt (if any) has been
// answered and Save (if chosen) has run.
void CommandRulesTest::dropDecision_data() {
  // This is the flag after any save has run, so a successful Yes arrives here as false.
  QTest::addColumn<bool>("modifiedNow");
  QTest::addColumn<int>("answer");
  QTest::addColumn<bool>("goOn");
  QTest::newRow("not modified, no question") << false << int(mrNone) << true;
  QTest::newRow("Yes, saved") << false << int(mrYes) << true;
  // Yes with the flag still set means the changes are not on disk, so going on would lose them. No
  // with the same flag goes on, because the user gave them up.
  QTest::newRow("Yes, save did not complete") << true << int(mrYes) << false;
  QTest::newRow("No") << true << int(mrNo) << true;
  QTest::newRow("Cancel") << true << int(mrCancel) << false;
}

void CommandRulesTest::dropDecision() {
  QFETCH(bool, modifiedNow);
  QFETCH(int, answer);
  QFETCH(bool, goOn);
  QCOMPARE(MayDropDocument(modifiedNow, answer), goOn);
}

// This main creates no application object, so the functions tested here must work without one.
QTEST_APPLESS_MAIN(CommandRulesTest)
#include "CommandRulesTest.moc"
