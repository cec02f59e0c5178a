// The file commands on the real main window: New, Open, Save, Save As, Exit
// and the close query, driven through their actions with Qt's own file
// dialogs answered as a user would and the message boxes answered ahead.
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "FilesTestSupport.h"
#include "main/frmMain.h"
#include "toolkit/TreeView.h"

namespace {

const QString kPrompt = QStringLiteral("confirm: Файл %1 был изменен. Сохранить?");
const QString kUnnamed = QStringLiteral("БезИмени.txt");

QString Prompt(const QString& name) { return kPrompt.arg(name); }

}  // namespace

class FileCommandsTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void startsAsTheUntouchedDefaultDocument();
  void enablingFollowsTheDocument();
  void newDropsEverythingWithoutAQuestion();
  void fileDialogSettings();
  void saveAsWritesUnderTheChosenPath_data();
  void saveAsWritesUnderTheChosenPath();
  void saveAsReplacesAFileWithoutAQuestion();
  void saveAsCancelledChangesNothing_data();
  void saveAsCancelledChangesNothing();
  void saveOfANamedDocumentAsksNothing_data();
  void saveOfANamedDocumentAsksNothing();
  void saveErrorsKeepTheDocumentModified_data();
  void saveErrorsKeepTheDocumentModified();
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

 private:
  TTreeNodes& Items() { return m_window->TreeView->Items(); }
  QString Path(const QString& name) const { return m_dir->filePath(name); }
  QString Caption(const QString& name) const { return QStringLiteral("Karmola-[%1]").arg(name); }
  // Opens a file in an unmodified document.
  void Open(const QString& path);
  // Writes `bytes` to `name` and opens it.
  QString OpenNew(const QString& name, const QByteArray& bytes);
  void Modify() { QVERIFY(RunCommand(m_window->actNewNode).executed); }
  QString Shown(TTreeNode* node) const {
    return m_window->TreeView->model()->data(m_window->TreeView->IndexOf(node)).toString();
  }

  std::unique_ptr<QTemporaryDir> m_dir;
  std::unique_ptr<TfrmMain> m_window;
};

void FileCommandsTest::init() {
  m_dir = std::make_unique<QTemporaryDir>();
  QVERIFY(m_dir->isValid());
  m_window = std::make_unique<TfrmMain>();
  TMessageBoxSeam::Clear();
}

void FileCommandsTest::cleanup() {
  m_window.reset();
  m_dir.reset();
  TMessageBoxSeam::Clear();
}

void FileCommandsTest::Open(const QString& path) {
  TFileDialogAnswers dialogs({path});
  const TCommandRun run = RunCommand(m_window->actFileOpen);
  QCOMPARE(run.boxes, QStringList());
  QCOMPARE(m_window->FFileName, path);
}

QString FileCommandsTest::OpenNew(const QString& name, const QByteArray& bytes) {
  const QString path = Path(name);
  WriteBytes(path, bytes);
  Open(path);
  return path;
}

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

void FileCommandsTest::openReadsTheFile_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QByteArray>("outline");
  QTest::newRow("an outline") << QByteArray("A\r\n\tB\r\n\t\tC\r\nD\r\n")
                              << QByteArray("A\n\tB\n\t\tC\nD\n");
  QTest::newRow("an empty file") << QByteArray() << QByteArray();
}

void FileCommandsTest::openReadsTheFile() {
  QFETCH(QByteArray, bytes);
  Modify();
  m_window->FModified = false;  // a clean document with nodes of its own
  const QString path = OpenNew("plan.txt", bytes);
  QFETCH(QByteArray, outline);
  QCOMPARE(QByteArray::fromStdString(OutlineText(Items())), outline);
  QCOMPARE(m_window->windowTitle(), Caption(path));
  QVERIFY(!m_window->FModified);
  QCOMPARE(SelectedIndex(Items()), Items().GetCount() > 0 ? 0 : -1);
  for (TTreeNode* node = Items().GetFirstNode(); node; node = node->GetNext())
    QVERIFY(!node->GetExpanded());
}

void FileCommandsTest::openAsksAboutAModifiedDocument_data() {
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
  QTest::newRow("default, Yes, Save As cancelled: opens nothing")
      << false << openBCancelSaveAs << int(mrYes) << QStringList{"open@0", "save@1"} << false
      << false;
  QTest::newRow("default, No") << false << openB << int(mrNo) << QStringList{"open@0"} << true
                               << false;
  QTest::newRow("open dialog cancelled: asks nothing")
      << true << QStringList{""} << int(mrYes) << QStringList{"open@0"} << false << false;
}

void FileCommandsTest::openAsksAboutAModifiedDocument() {
  QFETCH(bool, named);
  QFETCH(QStringList, dialogAnswers);
  QFETCH(int, answer);
  QFETCH(bool, opened);
  QFETCH(bool, saved);
  WriteBytes(Path("b.txt"), "B\r\n\tB1\r\n");
  const QString previous = named ? OpenNew("a.txt", "A\r\n") : kUnnamed;
  Modify();
  const std::string modified = OutlineText(Items());

  for (QString& answerPath : dialogAnswers)
    if (!answerPath.isEmpty()) answerPath = Path(answerPath);
  TFileDialogAnswers dialogs(dialogAnswers);
  const TCommandRun run = RunCommand(m_window->actFileOpen, {answer});
  QFETCH(QStringList, dialogsSeen);
  QCOMPARE(dialogs.Seen(), dialogsSeen);  // the file is chosen first
  const bool asked = !dialogAnswers.value(0).isEmpty();
  QCOMPARE(run.boxes, asked ? QStringList{Prompt(previous)} : QStringList());

  const QString savedTo = named ? previous : Path("c.txt");
  QCOMPARE(ReadBytes(savedTo), saved ? QByteArray("A\r\nНовый узел\r\n").mid(named ? 0 : 3)
                                     : (named ? QByteArray("A\r\n") : QByteArray("<missing>")));
  if (opened) {
    QCOMPARE(OutlineText(Items()), std::string("B\n\tB1\n"));
    QCOMPARE(m_window->FFileName, Path("b.txt"));
    QVERIFY(!m_window->FModified);
    QCOMPARE(SelectedIndex(Items()), 0);
  } else {
    QCOMPARE(OutlineText(Items()), modified);
    QCOMPARE(m_window->FFileName, previous);
    QVERIFY(m_window->FModified);
  }
}

// Yes at Open's question with a save that fails: the error is shown and
// nothing is opened.
void FileCommandsTest::openStopsWhenTheSaveFails() {
  QVERIFY(QDir(m_dir->path()).mkdir("d"));
  const QString previous = OpenNew("d/a.txt", "A\r\n");
  Modify();
  QVERIFY(QDir(Path("d")).removeRecursively());
  WriteBytes(Path("b.txt"), "B\r\n");
  TFileDialogAnswers dialogs({Path("b.txt")});
  const TCommandRun run = RunCommand(m_window->actFileOpen, {mrYes});
  QCOMPARE(run.boxes,
           QStringList({Prompt(previous), "error: Cannot create file " + previous + "."}));
  QCOMPARE(OutlineText(Items()), std::string("A\nНовый узел\n"));
  QCOMPARE(m_window->FFileName, previous);
  QVERIFY(m_window->FModified);
}

void FileCommandsTest::readErrors_data() {
  QTest::addColumn<QByteArray>("bytes");  // "<missing>": no such file
  QTest::addColumn<int>("nodeLimit");
  QTest::addColumn<QString>("error");  // %1: the path
  QTest::addColumn<QByteArray>("outline");
  QTest::addColumn<bool>("partial");
  QTest::newRow("no such file") << QByteArray("<missing>") << 0 << "error: Cannot open file %1."
                                << QByteArray("A\n") << false;
  QTest::newRow("a line two levels deeper")
      << QByteArray("X\r\n\tY\r\n\t\t\tZ\r\nW\r\n") << 0
      << "error: Invalid level (3) for item \"Z\"" << QByteArray("X\n\tY\n") << true;
  QTest::newRow("more nodes than the view takes")
      << QByteArray("X\r\n\tY\r\n\tZ\r\n") << 2 << "error: Unable to insert an item."
      << QByteArray("X\n\tY\n") << true;
}

// A read that fails part-way leaves part of another file in the outline: the
// document becomes unnamed and modified, so nothing overwrites the previous
// file without the user choosing a name. A file that cannot be opened changes
// nothing.
void FileCommandsTest::readErrors() {
  QFETCH(QByteArray, bytes);
  QFETCH(int, nodeLimit);
  QFETCH(bool, partial);
  const QString previous = OpenNew("a.txt", "A\r\n");
  const QString path = Path("b.txt");
  if (bytes != "<missing>") WriteBytes(path, bytes);
  if (nodeLimit > 0) Items().SetNodeLimit(nodeLimit);

  TFileDialogAnswers dialogs({path});
  const TCommandRun run = RunCommand(m_window->actFileOpen);
  QFETCH(QString, error);
  QCOMPARE(run.boxes, QStringList{QString(error).replace("%1", path)});
  QFETCH(QByteArray, outline);
  QCOMPARE(QByteArray::fromStdString(OutlineText(Items())), outline);
  QCOMPARE(m_window->FFileName, partial ? kUnnamed : previous);
  QCOMPARE(m_window->windowTitle(), Caption(m_window->FFileName));
  QCOMPARE(m_window->FModified, partial);
  QCOMPARE(SelectedIndex(Items()), partial ? -1 : 0);

  // Save now asks for a name; cancelling it writes nothing anywhere.
  TFileDialogAnswers saveDialogs({QString()});
  RunCommand(m_window->actFileSave);
  QCOMPARE(saveDialogs.Seen(), partial ? QStringList{"save@0"} : QStringList());
  QCOMPARE(ReadBytes(previous), QByteArray("A\r\n"));
  QCOMPARE(ReadBytes(path), bytes);
}

void FileCommandsTest::closeQuery_data() {
  QTest::addColumn<bool>("named");
  QTest::addColumn<bool>("modified");
  QTest::addColumn<int>("answer");
  QTest::addColumn<QString>("saveAsAnswer");
  QTest::addColumn<bool>("saveFails");
  QTest::addColumn<bool>("closes");
  QTest::addColumn<bool>("saved");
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
void FileCommandsTest::closeQuery() {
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
  if (saveFails) QVERIFY(QDir(Path("d")).removeRecursively());
  m_window->show();
  QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));

  TFileDialogAnswers dialogs({saveAsAnswer.isEmpty() ? QString() : Path(saveAsAnswer)});
  const TCommandRun run =
      modified ? RunCommand(m_window->actExit, {answer}) : RunCommand(m_window->actExit);
  QStringList boxes;
  if (modified) boxes << Prompt(previous);
  if (saveFails) boxes << "error: Cannot create file " + previous + ".";
  QCOMPARE(run.boxes, boxes);
  QCOMPARE(m_window->isVisible(), !closes);
  const QString savedTo = named ? previous : Path(saveAsAnswer);
  if (saved) QCOMPARE(ReadBytes(savedTo), QByteArray("A\r\nНовый узел\r\n").mid(named ? 0 : 3));
  if (named && !saved && !saveFails) QCOMPARE(ReadBytes(previous), QByteArray("A\r\n"));
  if (!closes) QCOMPARE(m_window->FModified, modified);
}

// CanClose is always assigned, whatever it came in with.
void FileCommandsTest::closeQueryAlwaysSetsCanClose() {
  bool canClose = false;
  m_window->FormCloseQuery(m_window.get(), canClose);
  QVERIFY(canClose);
  Modify();
  TMessageBoxSeam::SetNextAnswer(mrCancel);
  canClose = true;
  m_window->FormCloseQuery(m_window.get(), canClose);
  QVERIFY(!canClose);
  QCOMPARE(TMessageBoxSeam::PendingAnswers(), 0);
}

void FileCommandsTest::codecFollowsTheFile_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<int>("encoding");
  QTest::addColumn<QString>("firstRoot");  // as shown
  // "Привет" / "Мир" in Windows-1251, then in UTF-8.
  QTest::newRow("Windows-1251") << QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2\r\n\t\xcc\xe8\xf0\r\n")
                                << int(TTextEncoding::Windows1251) << "Привет";
  QTest::newRow("UTF-8") << QByteArray("Привет\r\n\tМир\r\n") << int(TTextEncoding::Utf8)
                         << "Привет";
  QTest::newRow("plain ASCII") << QByteArray("Plan\r\n\tMir\r\n") << int(TTextEncoding::Utf8)
                               << "Plan";
  // One byte that is not UTF-8 makes the whole file an older one.
  QTest::newRow("UTF-8 but for one byte")
      << QByteArray("Привет\r\n\t\xcc\r\n") << int(TTextEncoding::Windows1251)
      << "РџСЂРёРІРµС‚";  // the UTF-8 bytes of "Привет" read as Windows-1251
}

void FileCommandsTest::codecFollowsTheFile() {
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
  const QByteArray label = encoding == int(TTextEncoding::Utf8)
                               ? QByteArray("Новый узел")
                               : QByteArray("\xcd\xee\xe2\xfb\xe9 \xf3\xe7\xe5\xeb");
  QCOMPARE(ReadBytes(Path("out.txt")), bytes + label + "\r\n");
}

QTEST_MAIN(FileCommandsTest)
#include "FileCommandsTest.moc"
