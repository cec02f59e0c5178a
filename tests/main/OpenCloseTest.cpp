// Open, Exit and the close query on the real main window: the save prompt
// and its answers, reading errors and the state they leave, and the codec a
// document takes from its file.
#include "DocumentFixture.h"

// Drives Open, Exit, Save and Save As on the main window and checks what the user would see and
// what reaches the disk. A test usually opens a file with OpenNew, changes the outline with
// Modify, queues answers for the file dialogs and message boxes, and then runs a command. It
// compares the dialogs and boxes seen, the outline, the file name, the modified flag and the bytes
// on disk. Answers must be queued before the command runs, since the dialogs open inside it. Qt
// Test calls init and cleanup around each data row, so rows get their own fixture setup.
class OpenCloseTest : public TDocumentFixture {
  Q_OBJECT

 private slots:
  void init() { SetUp(); }
  void cleanup() { TearDown(); }

  void openReadsTheFile_data();
  void openReadsTheFile();
  void openAsksAboutAModifiedDocument_data();
  void openAsksAboutAModifiedDocument();
  void openStopsWhenTheSaveFails();
  void readErrors_data();
  void readErrors();
  void closeQuery_data();
  void closeQuery();
  void closeQueryAlwaysSetsCanClose();
  void codecFollowsTheFile_data();
  void codecFollowsTheFile();
};

// The file's lines end in CR LF, while the outline text used for comparison ends them in LF alone.
void OpenCloseTest::openReadsTheFile_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QByteArray>("outline");
  QTest::newRow("an outline") << QByteArray("A\r\n\tB\r\n\t\tC\r\nD\r\n")
                              << QByteArray("A\n\tB\n\t\tC\nD\n");
  QTest::newRow("an empty file") << QByteArray() << QByteArray();
}

void OpenCloseTest::openReadsTheFile() {
  QFETCH(QByteArray, bytes);
  Modify();
  // Clearing the flag keeps Open from asking about saving, while the node added by Modify stays
  // behind to show that opening replaces the old outline.
  m_window->FModified = false;  // a clean document with nodes of its own
  const QString path = OpenNew("plan.txt", bytes);
  QFETCH(QByteArray, outline);
  QCOMPARE(QByteArray::fromStdString(OutlineText(Items())), outline);
  QCOMPARE(m_window->windowTitle(), Caption(path));
  QVERIFY(!m_window->FModified);
  // The first node is selected after a successful read. An empty file has no node to select, hence
  // -1.
  QCOMPARE(SelectedIndex(Items()), Items().GetCount() > 0 ? 0 : -1);
  for (TTreeNode* node = Items().GetFirstNode(); node; node = node->GetNext())
    QVERIFY(!node->GetExpanded());
}

// An empty string among the dialog answers stands for a cancelled dialog, and -1 as the box answer
// for a box closed without a choice. In dialogsSeen, "open@0" followed by "save@1" gives the kind
// and order of the dialogs.
void OpenCloseTest::openAsksAboutAModifiedDocument_data() {
  QTest::addColumn<bool>("named");
  QTest::addColumn<QStringList>("dialogAnswers");  // Open's, then Save As's
  QTest::addColumn<int>("answer");
  QTest::addColumn<QStringList>("dialogsSeen");
  QTest::addColumn<bool>("opened");
  QTest::addColumn<bool>("saved");  // the modified document went to disk

  const QStringList openB{"b.txt"};
  const QStringList openBSaveAsC{"b.txt", "c.txt"};
  const QStringList openBCancelSaveAs{"b.txt", ""};
  QTest::newRow("named, Yes: saves, then opens")
      << true << openB << int(mrYes) << QStringList{"open@0"} << true << true;
  QTest::newRow("named, No: drops the changes")
      << true << openB << int(mrNo) << QStringList{"open@0"} << true << false;
  QTest::newRow("named, Cancel: opens nothing")
      << true << openB << int(mrCancel) << QStringList{"open@0"} << false << false;
  QTest::newRow("named, the box closed: opens nothing")
      << true << openB << -1 << QStringList{"open@0"} << false << false;
  QTest::newRow("default, Yes: Save As, then opens")
      << false << openBSaveAsC << int(mrYes) << QStringList{"open@0", "save@1"} << true << true;
  // Cancelling Save As counts as cancelling the whole command, so the unsaved outline is not
  // replaced by b.txt.
  QTest::newRow("default, Yes, Save As cancelled: opens nothing")
      << false << openBCancelSaveAs << int(mrYes) << QStringList{"open@0", "save@1"} << false
      << false;
  QTest::newRow("default, No") << false << openB << int(mrNo) << QStringList{"open@0"} << true
                               << false;
  // Without a chosen file there is nothing to replace the document, so the Yes supplied here must
  // not lead to a question or a save.
  QTest::newRow("open dialog cancelled: asks nothing")
      << true << QStringList{""} << int(mrYes) << QStringList{"open@0"} << false << false;
}

void OpenCloseTest::openAsksAboutAModifiedDocument() {
  QFETCH(bool, named);
  QFETCH(QStringList, dialogAnswers);
  QFETCH(int, answer);
  QFETCH(bool, opened);
  QFETCH(bool, saved);
  WriteBytes(Path("b.txt"), "B\r\n\tB1\r\n");
  // Modify adds a root node labelled "Новый узел". A named document then holds A and that node, an
  // unnamed one the new node alone.
  const QString previous = named ? OpenNew("a.txt", "A\r\n") : kUnnamed;
  Modify();
  const std::string modified = OutlineText(Items());

  // Empty answers stay empty, because they mean Cancel; passing them through Path could turn them
  // into a real path.
  for (QString& answerPath : dialogAnswers)
    if (!answerPath.isEmpty()) answerPath = Path(answerPath);
  TFileDialogAnswers dialogs(dialogAnswers);
  const TCommandRun run = RunCommand(m_window->actFileOpen, {answer});
  QFETCH(QStringList, dialogsSeen);
  QCOMPARE(dialogs.Seen(), dialogsSeen);  // the file is chosen first
  // The document is modified in all rows, so the question depends only on whether Open's dialog
  // returned a file.
  const bool asked = !dialogAnswers.value(0).isEmpty();
  QCOMPARE(run.boxes, asked ? QStringList{Prompt(previous)} : QStringList());

  // A named document is saved to its own file, an unnamed one to the c.txt chosen in Save As.
  const QString savedTo = named ? previous : Path("c.txt");
  // "A\r\n" is 3 bytes, so mid(3) leaves only the new node's line for the unnamed document. When
  // nothing was saved, the named file still holds "A\r\n", and c.txt must not exist, which
  // ReadBytes reports as "<missing>".
  QCOMPARE(ReadBytes(savedTo), saved ? QByteArray("A\r\nНовый узел\r\n").mid(named ? 0 : 3)
                                     : (named ? QByteArray("A\r\n") : QByteArray("<missing>")));
  if (opened) {
    QCOMPARE(OutlineText(Items()), std::string("B\n\tB1\n"));
    QCOMPARE(m_window->FFileName, Path("b.txt"));
    QVERIFY(!m_window->FModified);
    QCOMPARE(SelectedIndex(Items()), 0);
  } else {
    // After a refusal the outline, the name and the modified flag must be as before, so the user
    // can still save the work.
    QCOMPARE(OutlineText(Items()), modified);
    QCOMPARE(m_window->FFileName, previous);
    QVERIFY(m_window->FModified);
  }
}

// Yes at Open's question with a save that fails: the error is shown and
// nothing is opened.
void OpenCloseTest::openStopsWhenTheSaveFails() {
  // The document gets a directory of its own, so that removing it makes the save fail while b.txt
  // beside it can still be opened.
  QVERIFY(QDir(m_dir->path()).mkdir("d"));
  const QString previous = OpenNew("d/a.txt", "A\r\n");
  Modify();
  QVERIFY(QDir(Path("d")).removeRecursively());
  // The chosen file exists and is readable, so only the failed save can be what stops the opening.
  WriteBytes(Path("b.txt"), "B\r\n");
  TFileDialogAnswers dialogs({Path("b.txt")});
  const TCommandRun run = RunCommand(m_window->actFileOpen, {mrYes});
  QCOMPARE(run.boxes,
           QStringList({Prompt(previous), "error: Cannot create file " + previous + "."}));
  QCOMPARE(OutlineText(Items()), std::string("A\nНовый узел\n"));
  QCOMPARE(m_window->FFileName, previous);
  // The flag has to survive the failed save, or the next Open or Exit would drop the changes
  // without asking.
  QVERIFY(m_window->FModified);
}

void OpenCloseTest::readErrors_data() {
  QTest::addColumn<QByteArray>("bytes");  // "<missing>": no such file
  QTest::addColumn<int>("nodeLimit");
  QTest::addColumn<QString>("error");  // %1: the path
  QTest::addColumn<QByteArray>("outline");
  QTest::addColumn<bool>("partial");
  QTest::newRow("no such file") << QByteArray("<missing>") << 0 << "error: Cannot open file %1."
                                << QByteArray("A\n") << false;
  // Y is on level 1, so the next line may be on level 2 at most, but Z has three tabs. Reading
  // stops there: X and Y stay, and W after the bad line is not added.
  QTest::newRow("a line two levels deeper")
      << QByteArray("X\r\n\tY\r\n\t\t\tZ\r\nW\r\n") << 0
      << "error: Invalid level (3) for item \"Z\"" << QByteArray("X\n\tY\n") << true;
  // The bad line's text is shown in the file's own code page.
  QTest::newRow("a bad level in a Windows-1251 file")
      << QByteArray("\xcf\xeb\xe0\xed\r\n\t\t\xd3\xe7\xe5\xeb\r\n") << 0
      << "error: Invalid level (2) for item \"Узел\"" << QByteArray("\xcf\xeb\xe0\xed\n") << true;
  // With a limit of 2, X and Y fit and Z is refused.
  QTest::newRow("more nodes than the view takes")
      << QByteArray("X\r\n\tY\r\n\tZ\r\n") << 2 << "error: Unable to insert an item."
      << QByteArray("X\n\tY\n") << true;
}

// A read that fails part-way leaves part of another file in the outline: the
// document becomes unnamed and modified, so nothing overwrites the previous
// file without the user choosing a name. A file that cannot be opened changes
// nothing.
void OpenCloseTest::readErrors() {
  QFETCH(QByteArray, bytes);
  QFETCH(int, nodeLimit);
  QFETCH(bool, partial);
  const QString previous = OpenNew("a.txt", "A\r\n");
  const QString path = Path("b.txt");
  if (bytes != "<missing>") WriteBytes(path, bytes);
  // The limit is set after a.txt is open, so it acts on the second read. 0 leaves it alone.
  if (nodeLimit > 0) Items().SetNodeLimit(nodeLimit);

  TFileDialogAnswers dialogs({path});
  // No box answer is queued, because the document is not modified and Open has nothing to ask.
  const TCommandRun run = RunCommand(m_window->actFileOpen);
  QFETCH(QString, error);
  // Replace works in place, so it is given a copy. Messages without %1 pass through unchanged.
  QCOMPARE(run.boxes, QStringList{QString(error).replace("%1", path)});
  QFETCH(QByteArray, outline);
  QCOMPARE(QByteArray::fromStdString(OutlineText(Items())), outline);
  QCOMPARE(m_window->FFileName, partial ? kUnnamed : previous);
  QCOMPARE(m_window->windowTitle(), Caption(m_window->FFileName));
  QCOMPARE(m_window->FModified, partial);
  // A partial read leaves nothing selected, whereas a file that could not be opened leaves the old
  // selection on A.
  QCOMPARE(SelectedIndex(Items()), partial ? -1 : 0);

  // Save now asks for a name; cancelling it writes nothing anywhere.
  TFileDialogAnswers saveDialogs({QString()});
  RunCommand(m_window->actFileSave);
  QCOMPARE(saveDialogs.Seen(), partial ? QStringList{"save@0"} : QStringList());
  QCOMPARE(ReadBytes(previous), QByteArray("A\r\n"));
  // For the row without a file, bytes is "<missing>" itself, the same text ReadBytes gives for an
  // absent file, so one comparison covers both cases.
  QCOMPARE(ReadBytes(path), bytes);
}

// The saveAsAnswer column matters only for the unnamed rows that answer Yes; elsewhere it stays
// empty. An empty answer in those rows cancels Save As.
void OpenCloseTest::closeQuery_data() {
  QTest::addColumn<bool>("named");
  QTest::addColumn<bool>("modified");
  QTest::addColumn<int>("answer");
  QTest::addColumn<QString>("saveAsAnswer");
  QTest::addColumn<bool>("saveFails");
  QTest::addColumn<bool>("closes");
  QTest::addColumn<bool>("saved");
  // The answer 0 is a filler: closeQuery queues an answer only when the document is modified.
  QTest::newRow("not modified: no question") << true << false << 0 << "" << false << true << false;
  QTest::newRow("modified, Yes, saved")
      << true << true << int(mrYes) << "" << false << true << true;
  QTest::newRow("modified default, Yes, Save As done")
      << false << true << int(mrYes) << "c.txt" << false << true << true;
  QTest::newRow("modified default, Yes, Save As cancelled")
      << false << true << int(mrYes) << "" << false << false << false;
  QTest::newRow("modified, Yes, the save fails")
      << true << true << int(mrYes) << "" << true << false << false;
  QTest::newRow("modified, No: changes dropped")
      << true << true << int(mrNo) << "" << false << true << false;
  QTest::newRow("modified, Cancel")
      << true << true << int(mrCancel) << "" << false << false << false;
  QTest::newRow("modified, the box closed") << true << true << -1 << "" << false << false << false;
}

// Exit closes the window as the close box does; the close query decides.
void OpenCloseTest::closeQuery() {
  QFETCH(bool, named);
  QFETCH(bool, modified);
  QFETCH(int, answer);
  QFETCH(QString, saveAsAnswer);
  QFETCH(bool, saveFails);
  QFETCH(bool, closes);
  QFETCH(bool, saved);
  QString previous = kUnnamed;
  if (named) {
    QVERIFY(QDir(m_dir->path()).mkdir("d"));
    previous = OpenNew("d/a.txt", "A\r\n");
  }
  if (modified) Modify();
  // The directory must go after the file was opened from it and before Exit tries to save there.
  if (saveFails) QVERIFY(QDir(Path("d")).removeRecursively());
  // Closing is judged by isVisible, so the window has to be on screen first; a window never shown
  // would look closed already.
  m_window->show();
  QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));

  TFileDialogAnswers dialogs({saveAsAnswer.isEmpty() ? QString() : Path(saveAsAnswer)});
  const TCommandRun run =
      modified ? RunCommand(m_window->actExit, {answer}) : RunCommand(m_window->actExit);
  // The question comes before the error, as the save is attempted only after Yes.
  QStringList boxes;
  if (modified) boxes << Prompt(previous);
  if (saveFails) boxes << "error: Cannot create file " + previous + ".";
  QCOMPARE(run.boxes, boxes);
  QCOMPARE(m_window->isVisible(), !closes);
  const QString savedTo = named ? previous : Path(saveAsAnswer);
  if (saved) QCOMPARE(ReadBytes(savedTo), QByteArray("A\r\nНовый узел\r\n").mid(named ? 0 : 3));
  // When the save fails, the file went away with its directory, so there is nothing to compare.
  if (named && !saved && !saveFails) QCOMPARE(ReadBytes(previous), QByteArray("A\r\n"));
  if (!closes) QCOMPARE(m_window->FModified, modified);
}

// CanClose is always assigned, whatever it came in with.
void OpenCloseTest::closeQueryAlwaysSetsCanClose() {
  // Starts with the opposite of the expected result, here and again below with true before a
  // Cancel, so a handler that leaves the argument untouched fails one of the two checks.
  bool canClose = false;
  m_window->FormCloseQuery(m_window.get(), canClose);
  QVERIFY(canClose);
  Modify();
  // The handler is called directly and not through RunCommand, so the box answer is queued by
  // hand.
  TMessageBoxSeam::SetNextAnswer(mrCancel);
  canClose = true;
  m_window->FormCloseQuery(m_window.get(), canClose);
  QVERIFY(!canClose);
  // An answer still pending would mean that the question was never asked.
  QCOMPARE(TMessageBoxSeam::PendingAnswers(), 0);
}

void OpenCloseTest::codecFollowsTheFile_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<int>("encoding");
  QTest::addColumn<QString>("firstRoot");  // as shown
  // "Привет" / "Мир" in Windows-1251, then in UTF-8.
  QTest::newRow("Windows-1251") << QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2\r\n\t\xcc\xe8\xf0\r\n")
                                << int(TTextEncoding::Windows1251) << "Привет";
  QTest::newRow("UTF-8") << QByteArray("Привет\r\n\tМир\r\n") << int(TTextEncoding::Utf8)
                         << "Привет";
  // ASCII bytes are the same in both encodings; such a file counts as UTF-8.
  QTest::newRow("plain ASCII") << QByteArray("Plan\r\n\tMir\r\n") << int(TTextEncoding::Utf8)
                               << "Plan";
  // One byte that is not UTF-8 makes the whole file an older one.
  QTest::newRow("UTF-8 but for one byte")
      << QByteArray("Привет\r\n\t\xcc\r\n") << int(TTextEncoding::Windows1251)
      << "РџСЂРёРІРµС‚";  // the UTF-8 bytes of "Привет" read as Windows-1251
}

void OpenCloseTest::codecFollowsTheFile() {
  QFETCH(QByteArray, bytes);
  OpenNew("in.txt", bytes);
  QFETCH(int, encoding);
  QCOMPARE(int(m_window->TreeView->Encoding()), encoding);
  QFETCH(QString, firstRoot);
  QCOMPARE(Shown(Items().GetFirstNode()), firstRoot);

  // The bytes come back unchanged, and the document keeps its codec.
  Modify();
  TFileDialogAnswers dialogs({Path("out.txt")});
  const TCommandRun run = RunCommand(m_window->actSaveAs);
  QCOMPARE(run.boxes, QStringList());
  QCOMPARE(dialogs.Seen(), QStringList{"save@0"});
  QCOMPARE(int(m_window->TreeView->Encoding()), encoding);
  // The label of the added node as the file should hold it: 19 bytes in UTF-8, 10 in Windows-1251.
  const QByteArray label = encoding == int(TTextEncoding::Utf8)
                               ? QByteArray("Новый узел")
                               : QByteArray("\xcd\xee\xe2\xfb\xe9 \xf3\xe7\xe5\xeb");
  // The added node is the last root, so its line follows the original bytes without a tab. For the
  // Windows-1251 row that is 14 bytes read, 10 of label and 2 of line end, 26 in all.
  QCOMPARE(ReadBytes(Path("out.txt")), bytes + label + "\r\n");
}

QTEST_MAIN(OpenCloseTest)
#include "OpenCloseTest.moc"
