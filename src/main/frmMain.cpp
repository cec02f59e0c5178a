// The main window's own set-up from the command table, its close and session
// events, and the document state.
#include "main/frmMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QSessionManager>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "main/CommandTable.h"
#include "resources/Images.h"
#include "toolkit/ActionLink.h"
#include "toolkit/Application.h"
#include "toolkit/DesignFont.h"
#include "toolkit/MenuBarKeys.h"
#include "toolkit/MessageBoxes.h"
#include "toolkit/ShortcutDispatcher.h"
#include "toolkit/StatusBar.h"
#include "toolkit/TreeView.h"

const QString DefaultFileName = QStringLiteral("БезИмени.txt");
TfrmMain* frmMain = nullptr;

namespace {

// The layout was designed for an outer size of 544 x 375: a client area of
// 536 x 329 below a menu bar of 19.
constexpr int kClientWidth = 536;
constexpr int kClientHeight = 348;
constexpr int kButtonWidth = 23;
constexpr int kButtonHeight = 22;
constexpr int kSeparatorWidth = 8;

std::vector<QIcon> LoadImages(bool toolImages) {
  std::vector<QIcon> images;
  const int count = toolImages ? ImageList1Count : ImageList2Count;
  for (int i = 0; i < count; ++i)
    images.emplace_back(toolImages ? ImageList1File(i) : ImageList2File(i));
  return images;
}

QIcon MainIcon() { return QIcon(MainIconFile()); }

}  // namespace

// The window keeps the desktop's font and colours; the tree starts in the
// design font.
TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(QStringLiteral("Karmola"));
  setWindowIcon(MainIcon());
  ImageList1 = LoadImages(true);
  ImageList2 = LoadImages(false);

  // The command table.
  for (const TCommandRow& row : CommandTable) {
    auto* action = new TAction(this, QString::fromUtf8(row.name));
    action->Category = QString::fromUtf8(row.category);
    action->SetCaption(QString::fromUtf8(row.caption));
    action->SetHint(QString::fromUtf8(row.hint));
    action->ImageIndex = row.image;
    action->ShortCut = row.shortCut;
    // A command chosen while a label is edited in place takes the typed
    // text first.
    action->OnBeforeExecute = [this] {
      if (TreeView != nullptr && TreeView->IsEditing()) TreeView->EndEdit(true);
    };
    action->OnExecute = [this, handler = row.onExecute](QObject* sender) {
      (this->*handler)(sender);
    };
    if (row.onUpdate != nullptr)
      action->OnUpdate = [this, handler = row.onUpdate](QObject* sender) {
        (this->*handler)(sender);
      };
    this->*row.field = action;
    ActionList1.push_back(action);
  }
  auto actionOf = [this](TCommandId id) { return ActionList1[static_cast<std::size_t>(id)]; };

  // Main menu and context menu.
  MainMenu1 = new QMenuBar(this);
  MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
  MainMenu1->setAccessibleName(QStringLiteral("Главное меню"));
  TakeShiftedMenuLetters(MainMenu1);
  for (const TMenuLayout& layout : MainMenuLayout()) {
    QMenu* menu = MainMenu1->addMenu(QString::fromUtf8(layout.caption));
    std::vector<TAction*> items;
    for (const TLayoutEntry& e : layout.items)
      items.push_back(e.separator ? nullptr : actionOf(e.id));
    FillMenu(menu, items, ImageList1);
  }
  // A top-level item has no hint. The menu bar also repeats the hovering of
  // its menus' items, whose hints stay.
  connect(MainMenu1, &QMenuBar::hovered, this, [this](QAction* item) {
    if (MainMenu1->actions().contains(item)) TApplication::SetHint({});
  });
  setMenuBar(MainMenu1);
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  PopupMenu1->setAccessibleName(QStringLiteral("Действия с узлом"));
  {
    std::vector<TAction*> items;
    for (const TLayoutEntry& e : PopupMenuLayout())
      items.push_back(e.separator ? nullptr : actionOf(e.id));
    FillMenu(PopupMenu1, items, ImageList1);
  }

  // The idle pass visits the bound controls in the order they are bound:
  // the status bar, then the tool buttons left to right.
  StatusBar1 = new TStatusBar(this);
  setStatusBar(StatusBar1);
  BindControl(StatusBar1, actStatus);
  connect(StatusBar1, &TStatusBar::Click, this, [this] { InvokeAction(actStatus); });
  TApplication::SetHintListener([this](const QString& hint) { StatusBar1->SetPanelText(0, hint); });

  // Cool bar with the tool bar, the tree view between it and the status bar.
  auto* client = new QWidget(this);
  auto* column = new QVBoxLayout(client);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  CoolBar1 = new QFrame(client);
  CoolBar1->setObjectName(QStringLiteral("CoolBar1"));
  CoolBar1->setMinimumHeight(kButtonHeight);
  auto* band = new QHBoxLayout(CoolBar1);
  band->setContentsMargins(2, 0, 2, 0);
  band->setSpacing(0);
  ToolBar1 = new QToolBar(CoolBar1);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  ToolBar1->setMovable(false);
  ToolBar1->setFloatable(false);
  ToolBar1->setIconSize(QSize(16, 16));
  ToolBar1->layout()->setSpacing(0);
  ToolBar1->layout()->setContentsMargins(0, 0, 0, 0);
  ToolBar1->setContentsMargins(0, 0, 0, 0);
  ToolBar1->setStyleSheet(QStringLiteral("QToolBar { border: 0px; padding: 0px; spacing: 0px; }"));
  ToolBar1->setAccessibleName(QStringLiteral("Панель инструментов"));
  // The button that shows the buttons a narrow window has no room for.
  if (auto* more = ToolBar1->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
    more->setAccessibleName(QStringLiteral("Другие кнопки"));
  for (const TLayoutEntry& e : ToolBarLayout()) {
    if (e.separator) {
      auto* gap = new QWidget(ToolBar1);
      gap->setObjectName(QStringLiteral("separator"));
      gap->setFixedSize(kSeparatorWidth, kButtonHeight);
      ToolBar1->addWidget(gap);
      continue;
    }
    QToolButton* button = NewToolButton(ToolBar1, actionOf(e.id), ImageList1);
    button->setFixedSize(kButtonWidth, kButtonHeight);
    ToolBar1->addWidget(button);
  }
  band->addWidget(ToolBar1);
  band->addStretch(1);
  column->addWidget(CoolBar1);

  TreeView = new TTreeView(client);
  // The tree starts in the font the window was designed in; the menus, bars
  // and dialogs of the desktop keep the desktop's.
  TreeView->setFont(DesignFont());
  TreeView->setObjectName(QStringLiteral("TreeView"));
  TreeView->setAccessibleName(QStringLiteral("Дерево"));
  TreeView->SetImages(ImageList2);
  TreeView->SetPopupMenu(PopupMenu1);
  TreeView->OnGetImageIndex = [this](TTreeView* sender, TTreeNode* node) {
    TApplication::Guarded([&] { TreeViewGetImageIndex(sender, node); });
  };
  TreeView->OnGetSelectedIndex = [this](TTreeView* sender, TTreeNode* node) {
    TApplication::Guarded([&] { TreeViewGetSelectedIndex(sender, node); });
  };
  column->addWidget(TreeView, 1);
  setCentralWidget(client);

  // Keys: the context menu first while the focus is in the tree view.
  auto* dispatcher = new TShortcutDispatcher(this);
  dispatcher->SetPopupMenu(PopupMenu1, TreeView);
  dispatcher->SetMainMenu(MainMenu1);
  dispatcher->SetActions(ActionList1);
  // The in-place editor leaves command keys to the window, also those it
  // would take itself (Ctrl+Del).
  TreeView->IsCommandKey = [dispatcher](QKeyEvent* event) {
    return dispatcher->IsShortcut(*event);
  };

  // Typed text the document's code page cannot hold is never taken in part:
  // the label keeps its old text and the user is told why. Refusals that
  // arrive while the box is open (the editor losing the focus to it) are the
  // same refusal and are not shown again.
  connect(TreeView, &TTreeView::TextNotEncodable, this, [this] {
    static bool showing = false;
    if (showing) return;
    showing = true;
    ShowErrorBox(
        QStringLiteral("Текст содержит символы, которых нет в кодировке этого файла. "
                       "Текст узла не изменен."));
    showing = false;
  });

  connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
    TApplication::Guarded([&] { SessionCommitRequest(manager); });
  });

  resize(kClientWidth, kClientHeight);
  FormCreate(this);
}

TfrmMain::~TfrmMain() {
  TApplication::SetHintListener({});
  if (frmMain == this) frmMain = nullptr;
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  // During long work (a printout) the close box is input like a click and
  // goes the same way: a program that quit once the printout was done would
  // take the user by surprise.
  if (TApplication::Busy()) {
    event->ignore();
    return;
  }
  // An error in the close query leaves the window open.
  bool canClose = false;
  TApplication::Guarded([&] {
    bool query = true;
    FormCloseQuery(this, query);
    canClose = query;
  });
  if (canClose)
    event->accept();
  else
    event->ignore();
}

// --- Document state ---

void TfrmMain::SetFileName(const QString& name) {
  FFileName = name;
  // Qt reads "[*]" in a window title as the place of its modified mark; a
  // doubled one stands for the characters themselves, so that a name holding
  // them shows exactly.
  QString caption = FBaseCaption + QStringLiteral("-[") + FFileName + u']';
  caption.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
  setWindowTitle(caption);
}

void TfrmMain::FormCreate(QObject*) {
  FBaseCaption = windowTitle();
  SetFileName(DefaultFileName);
  FModified = false;
}

void TfrmMain::actStatusExecute(QObject*) {}

void TfrmMain::actStatusUpdate(QObject*) {
  // An open in-place editor counts as a change, even one later cancelled.
  if (TreeView->IsEditing()) FModified = true;
  StatusBar1->SetPanelText(1, FModified ? QStringLiteral("Изменен") : QString());
}
