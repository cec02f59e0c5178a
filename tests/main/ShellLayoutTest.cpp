// The main window as the shell builds it from the command table: the
// actions, both menus, the tool bar, the status bar and the window, and the
// caption of a new document.

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QEventLoop>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QWindow>
#include <memory>
#include <stdexcept>

#include "ShellTestSupport.h"
#include "main/frmMain.h"
#include "toolkit/Action.h"
#include "toolkit/ActionLink.h"
#include "toolkit/Application.h"
#include "toolkit/MessageBoxes.h"
#include "toolkit/StatusBar.h"
#include "toolkit/TreeView.h"

using namespace shell_test;

// Checks the window as it stands right after it is built, against tables of literal values. Each
// slot but initTestCase and init makes its own TWindow, which builds and shows a TfrmMain, and
// reads it without running a command. ActionList1 is the centre: commandTableRows pins its rows,
// and the menu and tool bar tests then check how the same actions are laid out. Only
// startsAsDefaultDocument changes document state, namely the modified flag and the file name.
class ShellLayoutTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init() { TMessageBoxSeam::Clear(); }
  void commandTableRows();
  void mainMenuAndContextMenu();
  void toolBarButtonsAndSeparators();
  void windowAndStatusBar();
  void startsAsDefaultDocument();
};

void ShellLayoutTest::initTestCase() {
  // QTEST_MAIN has already made the QApplication that is handed over here; initTestCase runs once
  // before the first test, so each window is built after Initialize.
  TApplication::Initialize(*qobject_cast<QApplication*>(qApp));
  TApplication::SetTitle(QStringLiteral("Karmola"));
}

void ShellLayoutTest::commandTableRows() {
  TWindow w;
  struct TRow {
    const char* name;
    const char* category;
    const char* caption;
    const char* hint;
    int image;
    // 0 stands for no shortcut, while 16462 for actFileNew is what the menu test sees as Ctrl+N.
    int shortCut;
    bool hasUpdate;
  };
  // clang-format off
  const std::vector<TRow> rows{
    {"actNewNode", "Правка", "Новый узел", "Новый узел", 4, 122, false},
    {"actFileNew", "Файл", "Новый", "", 0, 16462, true},
    {"actNewSubnode", "Правка", "Новый подузел", "Новый подузел", 5, 123, false},
    {"actRename", "Правка", "Переименовать", "Переименовать", 6, 113, true},
    {"actFileOpen", "Файл", "Открыть", "Открыть", 1, 16463, false},
    {"actFileSave", "Файл", "Сохранить", "Сохранить", 2, 16467, true},
    {"actDeleteNode", "Правка", "Удалить", "Удалить", 7, 16430, true},
    {"actNodeUp", "Правка", "Вверх", "Переместить вверх", 8, 0, true},
    {"actNodeDown", "Правка", "Вниз", "Переместить вниз", 9, 0, true},
    {"actFont", "Вид", "Шрифт...", "Шрифт", -1, 0, false},
    {"actExpand", "Вид", "Раскрыть узел полностью", "Раскрыть узел полностью", 12, 0, true},
    {"actCollapse", "Вид", "Свернуть узел полностью", "Свернуть узел полностью", 13, 0, true},
    {"actNodeLeft", "Правка", "На уровень вверх", "На уровень вверх", 10, 0, true},
    {"actNodeRight", "Правка", "На уровень вниз", "На уровень вниз", 11, 0, true},
    {"actAbout", "?", "О программе...", "О программе", -1, 0, false},
    {"actBackground", "Вид", "Фон...", "Установка цвета фона", -1, 0, false},
    {"actFilePrint", "Файл", "Печать...", "Печать дерева", 3, 16464, true},
    {"actExit", "Файл", "Выход", "Выход", -1, 32856, false},
    {"actSaveAs", "Файл", "Сохранить как...", "", -1, 0, true},
    {"actStatus", "Фон", "", "", -1, 0, true},
    {"actKarmola", "?", "Karmola", "", -1, 0, false},
  };
  // clang-format on
  QCOMPARE(w->ActionList1.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const TAction* a = w->ActionList1[i];
    const TRow& r = rows[i];
    QCOMPARE(a->Name(), QString::fromUtf8(r.name));
    QCOMPARE(a->Category, QString::fromUtf8(r.category));
    QCOMPARE(a->Caption(), QString::fromUtf8(r.caption));
    QCOMPARE(a->Hint(), QString::fromUtf8(r.hint));
    QCOMPARE(a->ImageIndex, r.image);
    QCOMPARE(int(a->ShortCut), r.shortCut);
    // Each action must be able to run, whereas an update handler is expected only where the row
    // says so; the name is printed on failure to identify the row.
    QVERIFY2(bool(a->OnExecute), r.name);
    QCOMPARE(bool(a->OnUpdate), r.hasUpdate);
  }
  // The named members are the table's actions.
  QCOMPARE(w->actNewNode, w->ActionList1.front());
  QCOMPARE(w->actKarmola, w->ActionList1.back());
  QCOMPARE(w->actSaveAs->Name(), QStringLiteral("actSaveAs"));
}

void ShellLayoutTest::mainMenuAndContextMenu() {
  TWindow w;
  const QList<QAction*> top = w->MainMenu1->actions();
  QCOMPARE(top.size(), 4);
  const QStringList titles{"&Файл", "&Правка", "&Вид", "&?"};
  // MenuText writes each item as caption, tab and shortcut, with "*" for an image and "-" for a
  // separator. Neighbouring literals join into one string, so the commas alone divide the four
  // menus; the first one ends at "Выход\tAlt+X".
  const QStringList menus{
      "Новый\tCtrl+N*|Открыть\tCtrl+O*|Сохранить\tCtrl+S*|Сохранить "
      "как...|-|Печать...\tCtrl+P*|-|Выход\tAlt+X",
      "Новый узел\tF11*|Новый "
      "подузел\tF12*|Переименовать\tF2*|Удалить\tCtrl+Del*|-|Вверх*|Вниз*|На уровень "
      "вверх*|На уровень вниз*",
      "Раскрыть узел полностью*|Свернуть узел полностью*|-|Шрифт...|Фон...",
      "Karmola|-|О программе...",
  };
  for (int i = 0; i < 4; ++i) {
    QCOMPARE(top[i]->text(), titles[i]);
    QCOMPARE(MenuText(top[i]->menu()), menus[i]);
  }
  // The context menu must hold the same commands in the same order as the Edit menu, menus[1].
  QCOMPARE(
      MenuText(w->PopupMenu1),
      QStringLiteral(
          "Новый узел\tF11*|Новый подузел\tF12*|Переименовать\tF2*|Удалить\tCtrl+Del*|-|Вверх*|"
          "Вниз*|На уровень вверх*|На уровень вниз*"));
  QCOMPARE(w->TreeView->PopupMenu(), w->PopupMenu1);
  // actStatus is in no menu and on no button.
  for (const QAction* t : top)
    for (const TAction* a : MenuActions(t->menu())) QVERIFY(a != w->actStatus);
}

void ShellLayoutTest::toolBarButtonsAndSeparators() {
  TWindow w;
  struct TEntry {
    const char* action;  // nullptr for a separator
    int left;
  };
  // Offsets are running sums of 23 for a button and 8 for a separator: three buttons put the first
  // separator at 69, and 69 + 8 puts actFilePrint at 77.
  const std::vector<TEntry> entries{
      {"actFileNew", 0},    {"actFileOpen", 23},    {"actFileSave", 46}, {nullptr, 69},
      {"actFilePrint", 77}, {nullptr, 100},         {"actNewNode", 108}, {"actNewSubnode", 131},
      {"actRename", 154},   {"actDeleteNode", 177}, {nullptr, 200},      {"actExpand", 208},
      {"actCollapse", 231}, {nullptr, 254},         {"actNodeUp", 262},  {"actNodeDown", 285},
      {"actNodeLeft", 308}, {"actNodeRight", 331}};
  QList<QWidget*> children;
  // Going through the actions gives the children in bar order, separators included; a search for
  // child buttons would miss the separators and could bring in the bar's own extension button.
  for (QAction* a : w->ToolBar1->actions()) children << w->ToolBar1->widgetForAction(a);
  QCOMPARE(children.size(), qsizetype(entries.size()));
  // Subtracting the first button's x keeps the tool bar's own margin out of the comparison.
  const int origin = children.front()->x();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    QWidget* child = children[qsizetype(i)];
    QCOMPARE(child->x() - origin, entries[i].left);
    auto* button = qobject_cast<QToolButton*>(child);
    if (entries[i].action == nullptr) {
      QVERIFY(button == nullptr);
      QCOMPARE(child->width(), 8);
      continue;
    }
    QVERIFY(button != nullptr);
    TAction* action = BoundAction(button);
    QVERIFY(action != nullptr);
    QCOMPARE(action->Name(), QString::fromLatin1(entries[i].action));
    QCOMPARE(button->size(), QSize(23, 22));
    QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
    QVERIFY(!button->icon().isNull());
    QVERIFY(button->autoRaise());
  }
  // QRect::right() is left + width - 1, hence the + 1; the last button starts at 331 and is 23
  // wide, which gives 354.
  QCOMPARE(children.back()->geometry().right() - origin + 1, 354);
}

void ShellLayoutTest::windowAndStatusBar() {
  TWindow w;
  QCOMPARE(w->size(), QSize(536, 348));
  QVERIFY(!w->windowIcon().isNull());
  QCOMPARE(w->ImageList1.size(), std::size_t(14));
  QCOMPARE(w->ImageList2.size(), std::size_t(3));
  QCOMPARE(w->StatusBar1->Panel(0)->width(), 350);
  QVERIFY(w->StatusBar1->isSizeGripEnabled());
  QCOMPARE(w->TreeView->indentation(), 19);
  // The tree starts in the design font, 8 points of 11 pixels.
  QCOMPARE(w->TreeView->font().family(), QStringLiteral("MS Sans Serif"));
  // pixelSize() is -1 for a font set in points, so this also shows that the size was given in
  // pixels and does not hang on the screen's resolution.
  QCOMPARE(w->TreeView->font().pixelSize(), 11);
  // The last panel stretches to the grip.
  const int before = w->StatusBar1->Panel(1)->width();
  w->resize(800, 348);
  // The layout may follow the resize only once events are processed, so the width is polled. Panel
  // 1 must take the whole 264 pixels gained, since panel 0 keeps its 350.
  QTRY_COMPARE(w->StatusBar1->Panel(1)->width(), before + (800 - 536));
  QCOMPARE(w->StatusBar1->Panel(0)->width(), 350);
}

void ShellLayoutTest::startsAsDefaultDocument() {
  TWindow w;
  QCOMPARE(w->windowTitle(), QStringLiteral("Karmola-[БезИмени.txt]"));
  QCOMPARE(w->FBaseCaption, QStringLiteral("Karmola"));
  QCOMPARE(w->FFileName, QStringLiteral("БезИмени.txt"));
  QVERIFY(!w->FModified);
  // Lets an idle pass run first, as the panel text is refreshed there; an unmodified document must
  // still leave it empty.
  SpinEventLoop();
  QCOMPARE(w->StatusBar1->PanelText(1), QString());
  w->FModified = true;
  w->SetFileName(QStringLiteral("/home/u/plan.txt"));
  QCOMPARE(w->windowTitle(), QStringLiteral("Karmola-[/home/u/plan.txt]"));
  QVERIFY(w->FModified);  // SetFileName leaves the flag alone
  QCOMPARE(w->FBaseCaption, QStringLiteral("Karmola"));
  // The caption shows the name exactly, also where it holds Qt's own mark.
  for (const QString& name : {QStringLiteral("/tmp/a[*]b.txt"), QStringLiteral("/tmp/x[*][*].txt"),
                              QStringLiteral("/tmp/ends[*")}) {
    w->SetFileName(name);
    // windowTitle() returns the text as it was set, before Qt's placeholder handling; the native
    // window's title is what is left after it, so a lost "[*]" shows up only here.
    QCOMPARE(w->windowHandle()->title(), "Karmola-[" + name + "]");
  }
}

QTEST_MAIN(ShellLayoutTest)
#include "ShellLayoutTest.moc"
