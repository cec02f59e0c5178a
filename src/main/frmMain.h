// The main window: its components by their form names, the command table's
// actions, the document state and every event handler. The handlers live in
// small files by what they do: FileCommands.cpp, EditCommands.cpp,
// MoveCommands.cpp, ViewCommands.cpp, PrintCommands.cpp, AboutCommands.cpp;
// this window's own set-up and the document state are in frmMain.cpp.
#pragma once

#include <QMainWindow>
#include <QString>
#include <vector>

#include "outline/FileStamp.h"
#include "toolkit/Action.h"

class QCloseEvent;
class QColorDialog;
class QFontDialog;
class QMenu;
class QMenuBar;
class QSessionManager;
class QToolBar;
class QWidget;
class TFileDialog;
class TStatusBar;
class TTreeNode;
class TTreeView;

// The name of a document that has never been saved, and its marker.
extern const QString DefaultFileName;  // "БезИмени.txt"

class TfrmMain : public QMainWindow {
  Q_OBJECT

 public:
  explicit TfrmMain(QWidget* parent = nullptr);
  ~TfrmMain() override;

  // --- Components ---
  QWidget* CoolBar1 = nullptr;
  QToolBar* ToolBar1 = nullptr;
  TTreeView* TreeView = nullptr;
  TStatusBar* StatusBar1 = nullptr;
  QMenuBar* MainMenu1 = nullptr;
  QMenu* PopupMenu1 = nullptr;
  std::vector<QIcon> ImageList1;  // 14 tool images
  std::vector<QIcon> ImageList2;  // 3 node pictures
  // The dialog components open their windows only while their command runs;
  // each is made by its command the first time, owned by this window.
  TFileDialog* OpenDialog = nullptr;
  TFileDialog* SaveDialog = nullptr;
  // The folder of the file last opened or saved through them in this run,
  // where both start; empty before any (they start in the working folder).
  QString m_fileDialogFolder;
  QFontDialog* FontDialog = nullptr;
  QColorDialog* ColorDialog = nullptr;

  // --- The command table, in its order ---
  TAction* actNewNode = nullptr;
  TAction* actFileNew = nullptr;
  TAction* actNewSubnode = nullptr;
  TAction* actRename = nullptr;
  TAction* actFileOpen = nullptr;
  TAction* actFileSave = nullptr;
  TAction* actDeleteNode = nullptr;
  TAction* actNodeUp = nullptr;
  TAction* actNodeDown = nullptr;
  TAction* actFont = nullptr;
  TAction* actExpand = nullptr;
  TAction* actCollapse = nullptr;
  TAction* actNodeLeft = nullptr;
  TAction* actNodeRight = nullptr;
  TAction* actAbout = nullptr;
  TAction* actBackground = nullptr;
  TAction* actFilePrint = nullptr;
  TAction* actExit = nullptr;
  TAction* actSaveAs = nullptr;
  TAction* actStatus = nullptr;
  TAction* actKarmola = nullptr;
  std::vector<TAction*> ActionList1;  // all 21, in table order

  // --- Document state ---
  QString FBaseCaption;
  QString FFileName;
  bool FModified = false;
  void SetFileName(const QString& name);
  // The document's file as this program last read or wrote it; not known
  // for a document without a file of its own.
  TFileStamp m_fileStamp;

  // --- Window events ---
  void FormCreate(QObject* Sender);
  void FormCloseQuery(QObject* Sender, bool& CanClose);
  // The desktop session is ending: the close query may cancel it.
  void SessionCommitRequest(QSessionManager& manager);

  // --- Document (frmMain.cpp) ---
  void actStatusExecute(QObject* Sender);
  void actStatusUpdate(QObject* Sender);

  // --- File commands (FileCommands.cpp) ---
  void actFileNewExecute(QObject* Sender);
  void actFileNewUpdate(QObject* Sender);
  void actFileOpenExecute(QObject* Sender);
  void actFileSaveExecute(QObject* Sender);
  void actFileSaveUpdate(QObject* Sender);
  void actSaveAsExecute(QObject* Sender);
  void actSaveAsUpdate(QObject* Sender);
  void actExitExecute(QObject* Sender);

  // --- Node editing (EditCommands.cpp) ---
  void actNewNodeExecute(QObject* Sender);
  void actNewSubnodeExecute(QObject* Sender);
  void actRenameExecute(QObject* Sender);
  void actRenameUpdate(QObject* Sender);
  void actDeleteNodeExecute(QObject* Sender);
  void actDeleteNodeUpdate(QObject* Sender);

  // --- Moves (MoveCommands.cpp) ---
  void actNodeUpExecute(QObject* Sender);
  void actNodeUpUpdate(QObject* Sender);
  void actNodeDownExecute(QObject* Sender);
  void actNodeDownUpdate(QObject* Sender);
  void actNodeLeftExecute(QObject* Sender);
  void actNodeLeftUpdate(QObject* Sender);
  void actNodeRightExecute(QObject* Sender);
  void actNodeRightUpdate(QObject* Sender);

  // --- View (ViewCommands.cpp) ---
  void actExpandExecute(QObject* Sender);
  void actExpandUpdate(QObject* Sender);
  void actCollapseExecute(QObject* Sender);
  void actFontExecute(QObject* Sender);
  void actBackgroundExecute(QObject* Sender);
  void TreeViewGetImageIndex(TTreeView* Sender, TTreeNode* Node);
  void TreeViewGetSelectedIndex(TTreeView* Sender, TTreeNode* Node);

  // --- Printing (PrintCommands.cpp) ---
  void actFilePrintExecute(QObject* Sender);
  void actFilePrintUpdate(QObject* Sender);

  // --- About and read-me (AboutCommands.cpp) ---
  void actAboutExecute(QObject* Sender);
  void actKarmolaExecute(QObject* Sender);

 protected:
  void closeEvent(QCloseEvent* event) override;
};

extern TfrmMain* frmMain;
