// New, Save and Save As on the real main window, driven through their
// actions with Qt's own file dialogs answered as a user would and the message
// boxes answered ahead.
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>

#include "DocumentFixture.h"

namespace {

// The question Save asks before replacing a file that another program wrote,
// as the message box seam records it.
QString ReplaceQuestion(const QString& path) {
  return QStringLiteral("confirm: Файл %1 изменен другой программой. Заменить его?").arg(path);
}

// Waits until the system's file times have moved on from now, so that a
// write that follows cannot get the same times as a write or read before:
// some kernels give file times only as fine as their timer tick.
void WaitForTheNextFileTime() {
  struct timespec start, now;
  clock_gettime(CLOCK_REALTIME_COARSE, &start);
  do clock_gettime(CLOCK_REALTIME_COARSE, &now);
  while (now.tv_sec == start.tv_sec && now.tv_nsec == start.tv_nsec);
}

// What another program does to the file at path.
void ChangeFile(const QString& path, const QString& how) {
  WaitForTheNextFileTime();
  if (how == "rewritten in place, same size") {
    WriteBytes(path, "B\r\n");
  } else if (how == "replaced through a rename") {
    WriteBytes(path + ".new", "Их текст\r\n");
    QVERIFY(::rename(QFile::encodeName(path + ".new"), QFile::encodeName(path)) == 0);
  } else if (how == "appended to") {
    QFile file(path);
    QVERIFY(file.open(QIODevice::Append));
    file.write("appended\r\n");
  } else if (how == "made read-only for others") {
    QVERIFY(::chmod(QFile::encodeName(path), 0600) == 0);
  } else if (how == "read") {
    QCOMPARE(ReadBytes(path), QByteArray("A\r\n"));
  } else if (how == "removed") {
    QVERIFY(QFile::remove(path));
  } else {
    QCOMPARE(how, QStringLiteral("untouched"));
  }
}

}  // namespace

class FileCommandsTest : public TDocumentFixture {
  Q_OBJECT

 private slots:
  void init() { SetUp(); }
  void cleanup() { TearDown(); }

  void startsAsTheUntouchedDefaultDocument();
  void enablingFollowsTheDocument();
  void newDropsEverythingWithoutAQuestion();
  void fileDialogSettings();
  void theDialogsStartInTheFolderOfTheLastFileUsed();
  void saveAsWritesUnderTheChosenPath_data();
  void saveAsWritesUnderTheChosenPath();
  void saveAsReplacesAFileWithoutAQuestion();
  void saveAsCancelledChangesNothing_data();
  void saveAsCancelledChangesNothing();
  void saveOfANamedDocumentAsksNothing_data();
  void saveOfANamedDocumentAsksNothing();
  void saveErrorsKeepTheDocumentModified_data();
  void saveErrorsKeepTheDocumentModified();
  void saveAsksBeforeReplacingAFileChangedOnDisk_data();
  void saveAsksBeforeReplacingAFileChangedOnDisk();
  void theFileAsThisProgramLeftItIsNotChanged();
  void closingWithAChangedFileKeptStaysOpen();
};

void FileCommandsTest::startsAsTheUntouchedDefaultDocument() {
  QCOMPARE(m_window->windowTitle(), Caption(kUnnamed));
  QCOMPARE(m_window->FFileName, kUnnamed);
  QVERIFY(!m_window->FModified);
  for (TAction* action : {m_window->actFileNew, m_window->actFileSave, m_window->actSaveAs}) {
    action->Update();
    QVERIFY2(!action->Enabled(), qPrintable(action->Name()));
  }
  for (TAction* action : {m_window->actFileOpen, m_window->actExit}) {
    action->Update();
    QVERIFY2(action->Enabled(), qPrintable(action->Name()));
  }
}

void FileCommandsTest::enablingFollowsTheDocument() {
  auto states = [this] {
    QString s;
    for (TAction* action : {m_window->actFileNew, m_window->actFileSave, m_window->actSaveAs}) {
      action->Update();
      s += action->Enabled() ? u'1' : u'0';
    }
    return s;
  };
  QCOMPARE(states(), QStringLiteral("000"));
  Modify();
  QCOMPARE(states(), QStringLiteral("111"));
  {
    TFileDialogAnswers dialogs({Path("a.txt")});
    RunCommand(m_window->actFileSave);
  }
  QCOMPARE(states(), QStringLiteral("101"));  // named now: New and Save As stay
  RunCommand(m_window->actFileNew);
  QCOMPARE(states(), QStringLiteral("000"));
}

void FileCommandsTest::newDropsEverythingWithoutAQuestion() {
  OpenNew("a.txt", "A\r\n\tB\r\n");
  Modify();
  const TCommandRun run = RunCommand(m_window->actFileNew);
  QVERIFY(run.executed);
  QCOMPARE(run.boxes, QStringList());
  QCOMPARE(Items().GetCount(), 0);
  QCOMPARE(m_window->FFileName, kUnnamed);
  QCOMPARE(m_window->windowTitle(), Caption(kUnnamed));
  QVERIFY(!m_window->FModified);
  QCOMPARE(m_window->TreeView->Encoding(), TTextEncoding::Utf8);
  QCOMPARE(ReadBytes(Path("a.txt")), QByteArray("A\r\n\tB\r\n"));
}

// The dialogs as the desktop should show them: one file type, the default
// suffix, no question before replacing a file, files that need not exist,
// resizable, and no title or forced non-native look of our own.
void FileCommandsTest::fileDialogSettings() {
  {
    TFileDialogAnswers dialogs({Path("x.txt"), QString()});
    RunCommand(m_window->actFileOpen);  // names a file that does not exist
    RunCommand(m_window->actFileOpen);
    QCOMPARE(dialogs.Seen(), QStringList({"open@0", "open@0"}));
    QCOMPARE(dialogs.ShownNames().value(1), QString());  // the open dialog starts empty
  }
  Modify();
  {
    TFileDialogAnswers dialogs({QString()});
    RunCommand(m_window->actSaveAs);
    QCOMPARE(dialogs.Seen(), QStringList({"save@0"}));
  }
  for (QFileDialog* dialog : {m_window->OpenDialog, m_window->SaveDialog}) {
    QVERIFY(dialog);
    QCOMPARE(dialog->parent(), m_window.get());
    QCOMPARE(dialog->nameFilters(), QStringList({"Текстовые файлы (*.txt)"}));
    QCOMPARE(dialog->defaultSuffix(), QStringLiteral("txt"));
    QCOMPARE(dialog->fileMode(), QFileDialog::AnyFile);
    QVERIFY(dialog->testOption(QFileDialog::DontConfirmOverwrite));
    QVERIFY(!dialog->testOption(QFileDialog::DontUseNativeDialog));
    QVERIFY(!dialog->testOption(QFileDialog::ReadOnly));
    QVERIFY(dialog->isSizeGripEnabled());
    QFileDialog plain;
    plain.setAcceptMode(dialog->acceptMode());
    QCOMPARE(dialog->windowTitle(), plain.windowTitle());
  }
  QCOMPARE(m_window->OpenDialog->acceptMode(), QFileDialog::AcceptOpen);
  QCOMPARE(m_window->SaveDialog->acceptMode(), QFileDialog::AcceptSave);
}

// Both dialogs start where the last file opened or saved through either of
// them lies, within the run; before any, in the working folder. A file
// chosen but not used (it could not be read, or the question before opening
// it was cancelled) moves nothing.
void FileCommandsTest::theDialogsStartInTheFolderOfTheLastFileUsed() {
  const QString working = QDir::currentPath();
  QVERIFY(QDir(m_dir->path()).mkpath("sub"));
  QVERIFY(QDir(m_dir->path()).mkpath("other"));
  WriteBytes(Path("other/y.txt"), "Y\r\n");
  const QString sub = QDir(Path("sub")).absolutePath();
  const QString other = QDir(Path("other")).absolutePath();
  // The folder and the name a dialog shows, the command cancelled there.
  auto shown = [](TAction* action) {
    TFileDialogAnswers dialogs({QString()});
    RunCommand(action);
    return dialogs.ShownFolders().value(0) + u'|' + dialogs.ShownNames().value(0);
  };
  auto run = [](TAction* action, const QString& path, std::initializer_list<int> answers = {}) {
    TFileDialogAnswers dialogs({path});
    return RunCommand(action, answers).boxes;
  };

  QCOMPARE(shown(m_window->actFileOpen), working + "|");
  Modify();
  QCOMPARE(shown(m_window->actSaveAs), working + "|" + kUnnamed);
  QCOMPARE(run(m_window->actSaveAs, Path("sub/plan.txt")), QStringList());
  RunCommand(m_window->actFileNew);
  QCOMPARE(shown(m_window->actFileOpen), sub + "|");
  Modify();
  QCOMPARE(shown(m_window->actSaveAs), sub + "|" + kUnnamed);

  RunCommand(m_window->actFileNew);
  QCOMPARE(run(m_window->actFileOpen, Path("other/missing.txt")).value(0).left(24),
           QStringLiteral("error: Cannot open file "));
  QCOMPARE(shown(m_window->actFileOpen), sub + "|");
  Modify();
  QCOMPARE(run(m_window->actFileOpen, Path("other/y.txt"), {mrCancel}),
           QStringList({Prompt(kUnnamed)}));
  QCOMPARE(shown(m_window->actFileOpen), sub + "|");

  QCOMPARE(run(m_window->actFileOpen, Path("other/y.txt"), {mrNo}),
           QStringList({Prompt(kUnnamed)}));
  QCOMPARE(m_window->FFileName, Path("other/y.txt"));
  QCOMPARE(shown(m_window->actFileOpen), other + "|");
  QCOMPARE(shown(m_window->actSaveAs), other + "|y.txt");

  // A folder that is gone: the working folder again.
  RunCommand(m_window->actFileNew);
  QVERIFY(QDir(other).removeRecursively());
  QCOMPARE(shown(m_window->actFileOpen), working + "|");
}

void FileCommandsTest::saveAsWritesUnderTheChosenPath_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("savedName");
  QTest::newRow("name with suffix") << "plan.txt"
                                    << "plan.txt";
  QTest::newRow("name without suffix gets txt") << "plan"
                                                << "plan.txt";
  QTest::newRow("another suffix is kept") << "plan.md"
                                          << "plan.md";
  QTest::newRow("Cyrillic and spaces") << "мой план 2.txt"
                                       << "мой план 2.txt";
  QTest::newRow("the default name in a folder") << kUnnamed << kUnnamed;
}

void FileCommandsTest::saveAsWritesUnderTheChosenPath() {
  QFETCH(QString, typed);
  QFETCH(QString, savedName);
  const QString saved = Path(savedName);
  RunCommand(m_window->actNewNode);
  RunCommand(m_window->actNewSubnode);
  TFileDialogAnswers dialogs({Path(typed)});
  const TCommandRun run = RunCommand(m_window->actFileSave);  // default document: Save As
  QCOMPARE(dialogs.Seen(), QStringList({"save@0"}));
  QCOMPARE(dialogs.ShownNames(), QStringList({kUnnamed}));
  QCOMPARE(run.boxes, QStringList());
  QCOMPARE(ReadBytes(saved), QByteArray("Новый узел\r\n\tНовый узел\r\n"));
  QCOMPARE(m_window->FFileName, saved);
  QCOMPARE(m_window->windowTitle(), Caption(saved));
  QVERIFY(!m_window->FModified);

  // Save As offers the document's own path next time.
  TFileDialogAnswers again({QString()});
  RunCommand(m_window->actSaveAs);
  QCOMPARE(again.ShownNames(), QStringList({QFileInfo(saved).fileName()}));
  QCOMPARE(again.ShownFolders(), QStringList({QDir(m_dir->path()).absolutePath()}));
}

void FileCommandsTest::saveAsReplacesAFileWithoutAQuestion() {
  WriteBytes(Path("old.txt"), "a much longer old content\r\n\tthat must go\r\n");
  Modify();
  TFileDialogAnswers dialogs({Path("old.txt")});
  RunCommand(m_window->actSaveAs);
  QCOMPARE(dialogs.UnexpectedBoxes(), QStringList());
  QCOMPARE(ReadBytes(Path("old.txt")), QByteArray("Новый узел\r\n"));
}

void FileCommandsTest::saveAsCancelledChangesNothing_data() {
  QTest::addColumn<bool>("named");
  QTest::addColumn<bool>("throughSave");
  QTest::newRow("Save in the default document") << false << true;
  QTest::newRow("Save As in the default document") << false << false;
  QTest::newRow("Save As in a named document") << true << false;
}

void FileCommandsTest::saveAsCancelledChangesNothing() {
  QFETCH(bool, named);
  const QString name = named ? OpenNew("a.txt", "A\r\n") : kUnnamed;
  Modify();
  const QStringList before = QDir(m_dir->path()).entryList(QDir::Files);
  TFileDialogAnswers dialogs({QString()});
  QFETCH(bool, throughSave);
  RunCommand(throughSave ? m_window->actFileSave : m_window->actSaveAs);
  QCOMPARE(dialogs.Seen(), QStringList({"save@0"}));
  QCOMPARE(m_window->FFileName, name);
  QCOMPARE(m_window->windowTitle(), Caption(name));
  QVERIFY(m_window->FModified);
  QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), before);
  if (named) QCOMPARE(ReadBytes(name), QByteArray("A\r\n"));
}

void FileCommandsTest::saveOfANamedDocumentAsksNothing_data() {
  QTest::addColumn<QString>("name");
  QTest::newRow("a file") << "a.txt";
  // Only the bare name marks the default document; a full path is a file.
  QTest::newRow("a file named like the default document") << kUnnamed;
}

void FileCommandsTest::saveOfANamedDocumentAsksNothing() {
  QFETCH(QString, name);
  const QString path = OpenNew(name, "A\r\n");
  Modify();
  TFileDialogAnswers dialogs({Path("elsewhere.txt")});
  const TCommandRun run = RunCommand(m_window->actFileSave);
  QVERIFY(run.executed);
  QCOMPARE(dialogs.Seen(), QStringList());
  QCOMPARE(ReadBytes(path), QByteArray("A\r\nНовый узел\r\n"));
  QCOMPARE(m_window->FFileName, path);
  QVERIFY(!m_window->FModified);
  QVERIFY(!QFile::exists(Path("elsewhere.txt")));
}

void FileCommandsTest::saveErrorsKeepTheDocumentModified_data() {
  QTest::addColumn<bool>("named");
  QTest::newRow("Save As into a missing folder") << false;
  QTest::newRow("Save after the document's folder went away") << true;
}

void FileCommandsTest::saveErrorsKeepTheDocumentModified() {
  QFETCH(bool, named);
  const QString missing = Path("gone/a.txt");
  QString name = kUnnamed;
  if (named) {
    QVERIFY(QDir(m_dir->path()).mkdir("gone"));
    name = OpenNew("gone/a.txt", "A\r\n");
    QVERIFY(QDir(Path("gone")).removeRecursively());
  }
  Modify();
  TFileDialogAnswers dialogs({missing});
  const TCommandRun run = RunCommand(named ? m_window->actFileSave : m_window->actSaveAs);
  QCOMPARE(run.boxes, QStringList({"error: Cannot create file " + missing + "."}));
  QCOMPARE(m_window->FFileName, name);
  QCOMPARE(m_window->windowTitle(), Caption(name));
  QVERIFY(m_window->FModified);
  QVERIFY(!QFile::exists(missing));
}

void FileCommandsTest::saveAsksBeforeReplacingAFileChangedOnDisk_data() {
  QTest::addColumn<QString>("change");
  QTest::addColumn<int>("answer");  // 0: no question expected
  QTest::newRow("untouched") << "untouched" << 0;
  QTest::newRow("read by another program") << "read" << 0;
  QTest::newRow("removed: written anew") << "removed" << 0;
  for (const char* change : {"rewritten in place, same size", "replaced through a rename",
                             "appended to", "made read-only for others"}) {
    QTest::addRow("%s, Yes", change) << change << int(mrYes);
    QTest::addRow("%s, No", change) << change << int(mrNo);
  }
}

// Save replaces a file that another program wrote since it was opened only
// if the user says so; No writes nothing and keeps the document modified.
void FileCommandsTest::saveAsksBeforeReplacingAFileChangedOnDisk() {
  QFETCH(QString, change);
  QFETCH(int, answer);
  const QString path = OpenNew("a.txt", "A\r\n");
  Modify();
  ChangeFile(path, change);
  const QByteArray theirs = ReadBytes(path);
  const TCommandRun run =
      answer ? RunCommand(m_window->actFileSave, {answer}) : RunCommand(m_window->actFileSave);
  QCOMPARE(run.boxes, answer ? QStringList{ReplaceQuestion(path)} : QStringList());
  QCOMPARE(run.unusedAnswers, 0);
  const bool written = answer != mrNo;
  QCOMPARE(ReadBytes(path), written ? QByteArray("A\r\nНовый узел\r\n") : theirs);
  QCOMPARE(m_window->FModified, !written);
  QCOMPARE(m_window->FFileName, path);
}

// What this program wrote is what it knows to be there: its own saves, in
// place or through a new file, ask nothing the next time; Save As to another
// file asks nothing either, and from then on that file is the one watched.
void FileCommandsTest::theFileAsThisProgramLeftItIsNotChanged() {
  const QString path = OpenNew("a.txt", "A\r\n");
  Modify();
  QCOMPARE(RunCommand(m_window->actFileSave).boxes, QStringList());
  WaitForTheNextFileTime();
  Modify();
  QCOMPARE(RunCommand(m_window->actFileSave).boxes, QStringList());

  // A second name makes the save write the file in place.
  QVERIFY(::link(QFile::encodeName(path), QFile::encodeName(Path("other.txt"))) == 0);
  ChangeFile(path, "untouched");  // the link changed the file; the question says so
  Modify();
  QCOMPARE(RunCommand(m_window->actFileSave, {mrYes}).boxes, QStringList{ReplaceQuestion(path)});
  WaitForTheNextFileTime();
  Modify();
  QCOMPARE(RunCommand(m_window->actFileSave).boxes, QStringList());
  QCOMPARE(ReadBytes(Path("other.txt")), ReadBytes(path));

  const QString copy = Path("b.txt");
  WriteBytes(copy, "someone else's\r\n");
  Modify();
  {
    TFileDialogAnswers dialogs({copy});
    QCOMPARE(RunCommand(m_window->actSaveAs).boxes, QStringList());
  }
  ChangeFile(path, "rewritten in place, same size");  // no longer the document's
  Modify();
  QCOMPARE(RunCommand(m_window->actFileSave).boxes, QStringList());
  ChangeFile(copy, "appended to");
  Modify();
  QCOMPARE(RunCommand(m_window->actFileSave, {mrNo}).boxes, QStringList{ReplaceQuestion(copy)});
  QVERIFY(m_window->FModified);
}

// Closing a modified document: Yes to saving, then No to replacing the
// other program's text, saves nothing and keeps the window open.
void FileCommandsTest::closingWithAChangedFileKeptStaysOpen() {
  const QString path = OpenNew("a.txt", "A\r\n");
  Modify();
  ChangeFile(path, "replaced through a rename");
  m_window->show();
  QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
  const TCommandRun run = RunCommand(m_window->actExit, {mrYes, mrNo});
  QCOMPARE(run.boxes, QStringList({Prompt(path), ReplaceQuestion(path)}));
  QVERIFY(m_window->isVisible());
  QVERIFY(m_window->FModified);
  QCOMPARE(ReadBytes(path), QByteArray("Их текст\r\n"));
}

QTEST_MAIN(FileCommandsTest)
#include "FileCommandsTest.moc"
