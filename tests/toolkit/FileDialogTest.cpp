// The open and save dialogs name exactly the file in the name field: not a
// file the list still has selected from the typing, not one of a quoted
// "list" of names; a folder opens in the dialog; no completion list
// outlives the dialog; every text the dialog shows is Russian, and the file
// list writes sizes, types and dates in Russian whatever the process locale
// (those tests run under LANG=C.UTF-8 and again under en_US.UTF-8); at its
// default size the detail view shows them whole.
#include <fcntl.h>
#include <sys/stat.h>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <algorithm>
#include <functional>
#include <utility>

#include "toolkit/Application.h"
#include "toolkit/FileDialog.h"

namespace {

void Touch(const QString& path) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
}

QLineEdit* NameField(QFileDialog& dialog) {
  return dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

// Types text into the dialog's name field with the focus in it, key by key.
void TypeName(QFileDialog& dialog, const QString& text) {
  QLineEdit* field = NameField(dialog);
  QVERIFY(field != nullptr);
  dialog.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&dialog));
  field->setFocus();
  for (const QChar c : text)
    QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// The index of the file at path in the dialog's views (they may show Qt's
// file model through a proxy); invalid while the model does not know it yet.
QModelIndex ViewIndex(QFileDialog& dialog, const QString& path) {
  auto* files = dialog.findChild<QFileSystemModel*>();
  if (files == nullptr) return {};
  const QModelIndex file = files->index(path);
  QAbstractProxyModel* proxy = dialog.proxyModel();
  return proxy != nullptr ? proxy->mapFromSource(file) : file;
}

// Runs the dialog, doing `act` once it is up; the dialog's answer.
bool Run(TFileDialog& dialog, const std::function<void()>& act) {
  QTimer::singleShot(0, &dialog, [&dialog, act] {
    act();
    // Whatever act left undone, the dialog must not stay open.
    QTimer::singleShot(0, &dialog, [&dialog] {
      if (dialog.isVisible()) dialog.reject();
    });
  });
  return dialog.Execute();
}

// Whether text is Russian: it holds Cyrillic letters.
bool IsRussian(const QString& text) {
  return std::any_of(text.begin(), text.end(),
                     [](QChar c) { return c.script() == QChar::Script_Cyrillic; });
}

// The rows of the folder the detail view shows, once the file model has read
// each one's details (its date comes with them).
QList<QModelIndex> ReadRows(QTreeView& view) {
  QList<QModelIndex> rows;
  const QModelIndex folder = view.rootIndex();
  for (int row = 0; row < view.model()->rowCount(folder); ++row)
    rows.append(view.model()->index(row, 0, folder));
  return rows;
}
bool AllDetailsRead(QTreeView& view) {
  const QList<QModelIndex> rows = ReadRows(view);
  return !rows.isEmpty() && std::all_of(rows.begin(), rows.end(), [](const QModelIndex& row) {
    return !row.siblingAtColumn(3).data().toString().isEmpty();
  });
}

}  // namespace

class FileDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void typedPath_data();
  void typedPath();
  void acceptTakesTheNameFieldNotTheListSelection_data();
  void acceptTakesTheNameFieldNotTheListSelection();
  void aTypedFolderOpensInTheDialog();
  void noCompletionListOutlivesTheDialog_data();
  void noCompletionListOutlivesTheDialog();
  void aFolderReadAfterTheTypingStillGetsItsList();
  void theDetailViewWritesSizesTypesAndDatesInRussian_data();
  void theDetailViewWritesSizesTypesAndDatesInRussian();
  void everyTextOfTheDialogIsRussian_data();
  void everyTextOfTheDialogIsRussian();
  void theDetailViewShowsItsColumnsWholeAtTheDefaultSize();

 private:
  QTemporaryDir m_dir;
  QString Path(const QString& name) const { return m_dir.filePath(name); }
};

// As the program runs: a window that closes takes its popups with it, Qt's
// dialogs speak Russian, and no dialog finds what an earlier one left in
// Qt's settings (its columns' widths among them).
void FileDialogTest::initTestCase() {
  auto& app = *qobject_cast<QApplication*>(qApp);
  TApplication::Initialize(app);
  TApplication::UseRussian(app);
  TApplication::KeepNoSettings();
}

void FileDialogTest::init() {
  QVERIFY(m_dir.isValid());
  Touch(Path("a.txt"));
  Touch(Path("a-copy.txt"));
  QDir(m_dir.path()).mkpath("sub");
}

void FileDialogTest::typedPath_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("path");  // "<dir>" and "<home>" stand for the folders
  QTest::newRow("nothing typed") << ""
                                 << "";
  QTest::newRow("a name with its suffix") << "a.txt"
                                          << "<dir>/a.txt";
  QTest::newRow("a name without a suffix gets txt") << "plan"
                                                    << "<dir>/plan.txt";
  QTest::newRow("another suffix is kept") << "plan.md"
                                          << "<dir>/plan.md";
  QTest::newRow("a name in a subfolder") << "sub/plan"
                                         << "<dir>/sub/plan.txt";
  QTest::newRow("a full path") << "/elsewhere/x"
                               << "/elsewhere/x.txt";
  QTest::newRow("double quotes are part of the name") << "a \"b\".txt"
                                                      << "<dir>/a \"b\".txt";
  QTest::newRow("quotes and no suffix") << "\"b\" \"c\""
                                        << "<dir>/\"b\" \"c\".txt";
  QTest::newRow("an existing folder gets no suffix") << "sub"
                                                     << "<dir>/sub";
  QTest::newRow("a name ending in a slash gets no suffix") << "new/"
                                                           << "<dir>/new/";
  QTest::newRow("the home folder") << "~/notes"
                                   << "<home>/notes.txt";
  QTest::newRow("a tilde inside a name") << "x~/y"
                                         << "<dir>/x~/y.txt";
}

void FileDialogTest::typedPath() {
  QFETCH(QString, typed);
  QFETCH(QString, path);
  path.replace(QStringLiteral("<dir>"), m_dir.path());
  path.replace(QStringLiteral("<home>"), QDir::homePath());
  QCOMPARE(TFileDialog::TypedPath(m_dir.path(), typed, QStringLiteral("txt")), path);
}

void FileDialogTest::acceptTakesTheNameFieldNotTheListSelection_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("chosen");
  QTest::newRow("a name that a.txt completes to") << "a-copy"
                                                  << "a-copy.txt";
  QTest::newRow("a name that does not exist yet") << "a-new"
                                                  << "a-new.txt";
  QTest::newRow("a full path") << "<dir>/a-copy.txt"
                               << "a-copy.txt";
  QTest::newRow("a name holding double quotes") << "a \"b\".txt"
                                                << "a \"b\".txt";
  QTest::newRow("the selected file itself") << "a.txt"
                                            << "a.txt";
}

void FileDialogTest::acceptTakesTheNameFieldNotTheListSelection() {
  QFETCH(QString, typed);
  QFETCH(QString, chosen);
  typed.replace(QStringLiteral("<dir>"), m_dir.path());
  for (const auto mode : {QFileDialog::AcceptSave, QFileDialog::AcceptOpen}) {
    TFileDialog dialog(nullptr, mode);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setDirectory(m_dir.path());
    const bool accepted = Run(dialog, [&] {
      TypeName(dialog, typed);
      // The list holds a.txt selected beside the typed name, as it does when
      // the completion list kept the focus while "a" was typed.
      auto* list = dialog.findChild<QAbstractItemView*>(QStringLiteral("listView"));
      QTRY_VERIFY(ViewIndex(dialog, Path("a.txt")).isValid());
      list->selectionModel()->select(ViewIndex(dialog, Path("a.txt")),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
      QCOMPARE(NameField(dialog)->text(), typed);
      QMetaObject::invokeMethod(&dialog, "accept");
    });
    QVERIFY(accepted);
    QCOMPARE(dialog.FileName(), Path(chosen));
  }
}

void FileDialogTest::aTypedFolderOpensInTheDialog() {
  TFileDialog dialog(nullptr, QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(QStringLiteral("txt"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setDirectory(m_dir.path());
  QString shownFolder;
  QString shownName = QStringLiteral("<not read>");
  bool stayedOpen = false;
  const bool accepted = Run(dialog, [&] {
    TypeName(dialog, QStringLiteral("sub"));
    QMetaObject::invokeMethod(&dialog, "accept");
    stayedOpen = dialog.isVisible();
    shownFolder = dialog.directory().absolutePath();
    shownName = NameField(dialog)->text();
  });
  QVERIFY(stayedOpen);
  QVERIFY(!accepted);
  QCOMPARE(shownFolder, QDir(Path("sub")).absolutePath());
  QCOMPARE(shownName, QString());
}

void FileDialogTest::noCompletionListOutlivesTheDialog_data() {
  QTest::addColumn<bool>("accept");
  QTest::newRow("accepted") << true;
  QTest::newRow("cancelled") << false;
}

void FileDialogTest::noCompletionListOutlivesTheDialog() {
  QFETCH(bool, accept);
  // Kept for the next run, as the main window keeps its dialogs.
  TFileDialog dialog(nullptr, QFileDialog::AcceptOpen);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setDirectory(m_dir.path());
  bool listShown = false;
  Run(dialog, [&] {
    TypeName(dialog, m_dir.path() + QStringLiteral("/a"));
    QAbstractItemView* list = NameField(dialog)->completer()->popup();
    QTRY_VERIFY(list->isVisible());
    listShown = true;
    if (accept)
      QMetaObject::invokeMethod(&dialog, "accept");
    else
      dialog.reject();
  });
  QVERIFY(listShown);
  QVERIFY(!dialog.isVisible());
  QVERIFY(!NameField(dialog)->completer()->popup()->isVisible());
  QCOMPARE(QApplication::activePopupWidget(), nullptr);
}

// A name typed into a folder the dialog has not read yet: the list shows
// once the folder has been read, as it does when typing is quicker than the
// disk.
void FileDialogTest::aFolderReadAfterTheTypingStillGetsItsList() {
  const QString folder = Path(QStringLiteral("unread"));
  QVERIFY(QDir().mkpath(folder));
  Touch(folder + QStringLiteral("/b1.txt"));
  Touch(folder + QStringLiteral("/b2.txt"));
  TFileDialog dialog(nullptr, QFileDialog::AcceptOpen);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setDirectory(m_dir.path());
  int listed = -1;
  Run(dialog, [&] {
    TypeName(dialog, folder + QStringLiteral("/b"));
    QAbstractItemView* list = NameField(dialog)->completer()->popup();
    QTRY_VERIFY(list->isVisible());
    listed = list->model()->rowCount();
    dialog.reject();
  });
  QCOMPARE(listed, 2);
}

void FileDialogTest::theDetailViewWritesSizesTypesAndDatesInRussian_data() {
  QTest::addColumn<qint64>("bytes");  // -1: a folder
  QTest::addColumn<QDateTime>("modified");
  QTest::addColumn<QString>("size");
  QTest::addColumn<QString>("type");
  QTest::addColumn<QString>("date");
  // As Russian writes them: a no-break space between thousands, a decimal
  // comma, day.month.year and a 24-hour clock.
  const QString text = QStringLiteral("Текстовый документ");
  QTest::newRow("bytes") << qint64(12) << QDateTime(QDate(2024, 3, 5), QTime(7, 8)) << "12 байт"
                         << text << "05.03.2024 07:08";
  QTest::newRow("thousands of bytes")
      << qint64(1023) << QDateTime(QDate(2024, 11, 25), QTime(17, 48)) << "1\u00a0023 байта" << text
      << "25.11.2024 17:48";
  QTest::newRow("kibibytes") << qint64(1536) << QDateTime(QDate(1999, 12, 31), QTime(23, 59))
                             << "1,50 КБ" << text << "31.12.1999 23:59";
  // A folder has no size to show, but its type and date.
  QTest::newRow("folder") << qint64(-1) << QDateTime(QDate(2023, 1, 2), QTime(9, 30)) << ""
                          << "Папка"
                          << "02.01.2023 09:30";
}

void FileDialogTest::theDetailViewWritesSizesTypesAndDatesInRussian() {
  QFETCH(qint64, bytes);
  QFETCH(QDateTime, modified);
  QFETCH(QString, size);
  QFETCH(QString, type);
  QFETCH(QString, date);
  QString path;
  if (bytes < 0) {
    path = Path(QStringLiteral("folder"));
    QVERIFY(QDir().mkpath(path));
    const timespec times[2] = {{0, UTIME_OMIT}, {modified.toSecsSinceEpoch(), 0}};
    QCOMPARE(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
  } else {
    path = Path(QStringLiteral("sized-%1.txt").arg(bytes));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(QByteArray(bytes, 'x')), bytes);
    QVERIFY(file.flush());
    QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
    file.close();
  }

  TFileDialog dialog(nullptr, QFileDialog::AcceptOpen);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setViewMode(QFileDialog::Detail);
  dialog.setDirectory(m_dir.path());
  auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  QVERIFY(view != nullptr);
  QTRY_VERIFY(ViewIndex(dialog, path).isValid());
  const QModelIndex row = ViewIndex(dialog, path);
  QCOMPARE(row.model(), view->model());
  // Columns: name, size, type, date modified. The date comes with the
  // file's details, which the model reads in the background: an empty size
  // means something only once it has them.
  QTRY_COMPARE(row.siblingAtColumn(3).data().toString(), date);
  QCOMPARE(row.siblingAtColumn(1).data().toString(), size);
  QCOMPARE(row.siblingAtColumn(2).data().toString(), type);
}

void FileDialogTest::everyTextOfTheDialogIsRussian_data() {
  QTest::addColumn<QFileDialog::AcceptMode>("mode");
  QTest::newRow("open") << QFileDialog::AcceptOpen;
  QTest::newRow("save") << QFileDialog::AcceptSave;
}

// Labels, buttons and their tooltips, the actions of the list's and the
// header's context menus, the file types row, the column headers, the
// list's sizes and types, the question before deleting a file and the name
// of a new folder.
void FileDialogTest::everyTextOfTheDialogIsRussian() {
  QFETCH(QFileDialog::AcceptMode, mode);
  QFile sized(Path("a.txt"));
  QVERIFY(sized.open(QIODevice::WriteOnly));
  sized.write(QByteArray(1536, 'x'));
  sized.close();
  TFileDialog dialog(nullptr, mode);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setNameFilter(QStringLiteral("Текстовые файлы (*.txt)"));
  dialog.setDirectory(m_dir.path());
  QStringList notRussian;
  auto check = [&notRussian](const QString& where, const QString& text) {
    if (!IsRussian(text)) notRussian.append(where + ": \"" + text + '"');
  };
  const QStringList foldersBefore = QDir(m_dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  QStringList menuItems;
  QStringList question;
  bool newFolder = false;
  Run(dialog, [&] {
    check("title", dialog.windowTitle());
    for (const QLabel* label : dialog.findChildren<QLabel*>())
      if (label->isVisibleTo(&dialog) && !label->text().isEmpty())
        check("label " + label->objectName(), label->text());
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
      if (!button->isVisibleTo(&dialog)) continue;
      if (!button->text().isEmpty()) check("button " + button->objectName(), button->text());
      if (qobject_cast<const QToolButton*>(button) != nullptr)
        check("tooltip of " + button->objectName(), button->toolTip());
    }
    for (const QAction* action : dialog.findChildren<QAction*>())
      if (!action->text().isEmpty()) check("action " + action->objectName(), action->text());
    const auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    for (int i = 0; i < types->count(); ++i) check("file type", types->itemText(i));

    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    for (int column = 0; column < view->model()->columnCount(); ++column)
      check("header", view->model()->headerData(column, Qt::Horizontal).toString());
    QTRY_VERIFY(AllDetailsRead(*view));
    for (const QModelIndex& row : ReadRows(*view)) {
      const QString size = row.siblingAtColumn(1).data().toString();
      if (!size.isEmpty()) check("size of " + row.data().toString(), size);
      check("type of " + row.data().toString(), row.siblingAtColumn(2).data().toString());
    }

    // The list's context menu on a.txt; Delete from it asks first, and the
    // answer is No.
    const QModelIndex file = ViewIndex(dialog, Path("a.txt"));
    view->selectionModel()->select(file,
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QTimer::singleShot(0, &dialog, [&menuItems] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (menu == nullptr) return;
      for (const QAction* item : menu->actions())
        if (!item->isSeparator()) menuItems << item->text();
      menu->close();
    });
    emit view->customContextMenuRequested(view->visualRect(file).center());
    QTimer::singleShot(0, &dialog, [&question] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      question << box->windowTitle() << box->text();
      for (const QAbstractButton* button : box->buttons()) question << button->text();
      box->button(QMessageBox::No)->click();
    });
    dialog.findChild<QAction*>(QStringLiteral("qt_delete_action"))->trigger();

    dialog.findChild<QAction*>(QStringLiteral("qt_new_folder_action"))->trigger();
    newFolder = true;
  });
  QVERIFY(newFolder);
  QVERIFY2(notRussian.isEmpty(), qPrintable(notRussian.join(u'\n')));
  QCOMPARE(menuItems.size(), 4);  // rename, delete, hidden files, new folder
  for (const QString& text : menuItems) QVERIFY2(IsRussian(text), qPrintable(text));
  QCOMPARE(question.size(), 4);  // title, text, Yes, No
  for (const QString& text : question) QVERIFY2(IsRussian(text), qPrintable(text));
  QVERIFY(QFileInfo::exists(Path("a.txt")));
  QStringList made = QDir(m_dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& folder : foldersBefore) made.removeOne(folder);
  QCOMPARE(made.size(), 1);
  QVERIFY2(IsRussian(made.first()), qPrintable(made.first()));
}

// At the size the dialog first shows in, the detail view shows each size,
// type and date whole and all four columns without scrolling sideways,
// leaving the name some thirty characters, within the screen.
void FileDialogTest::theDetailViewShowsItsColumnsWholeAtTheDefaultSize() {
  for (const auto& [name, bytes] : {std::pair{"hundreds.txt", 1023}, {"thousands.txt", 1536}}) {
    QFile file(Path(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(bytes, 'x'));
  }
  TFileDialog dialog(nullptr, QFileDialog::AcceptOpen);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setNameFilter(QStringLiteral("Текстовые файлы (*.txt)"));
  dialog.setDirectory(m_dir.path());
  auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  const QHeaderView* header = view->header();
  // The width the widest text of a column needs.
  const QAbstractItemView* cells = view;
  auto columnsWhole = [view, cells, header] {
    for (int column = 1; column <= 3; ++column)
      if (header->sectionSize(column) < cells->sizeHintForColumn(column)) return false;
    return header->length() <= view->viewport()->width();
  };
  QString sizes;
  int nameWidth = 0;
  int dialogWidth = 0;
  Run(dialog, [&] {
    QVERIFY(view->isVisible());
    QTRY_VERIFY(AllDetailsRead(*view));
    QTRY_VERIFY(columnsWhole());
    for (int column = 0; column <= 3; ++column)
      sizes += QString::number(header->sectionSize(column)) + u' ';
    nameWidth = header->sectionSize(0);
    dialogWidth = dialog.frameGeometry().width();
  });
  QVERIFY2(!sizes.isEmpty(), "the columns never showed their texts whole");
  QVERIFY2(nameWidth >= view->fontMetrics().averageCharWidth() * 30, qPrintable(sizes));
  QVERIFY(dialogWidth <= dialog.screen()->availableGeometry().width());
}

QTEST_MAIN(FileDialogTest)
#include "FileDialogTest.moc"
