// The main window's command table as data: one row per action of ActionList1
// in its order, with the handlers the window binds, and the layouts of the
// menus and the tool bar that show the actions.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "main/frmMain.h"

enum class TCommandId : int {
  actNewNode,
  actFileNew,
  actNewSubnode,
  actRename,
  actFileOpen,
  actFileSave,
  actDeleteNode,
  actNodeUp,
  actNodeDown,
  actFont,
  actExpand,
  actCollapse,
  actNodeLeft,
  actNodeRight,
  actAbout,
  actBackground,
  actFilePrint,
  actExit,
  actSaveAs,
  actStatus,
  actKarmola,
};
constexpr int CommandCount = 21;

struct TCommandRow {
  using THandler = void (TfrmMain::*)(QObject* Sender);

  TCommandId id;
  const char* name;
  const char* category;
  const char* caption;  // "" for none
  const char* hint;     // "" for none
  int image;            // into ImageList1, -1 for none
  std::uint16_t shortCut;
  TAction* TfrmMain::*field;
  THandler onExecute;
  THandler onUpdate;  // nullptr for none
};

extern const std::array<TCommandRow, CommandCount> CommandTable;

const TCommandRow& CommandRow(TCommandId id);

// --- Where the actions show ---

// An entry of a menu or of the tool bar: an action, or a separator.
struct TLayoutEntry {
  bool separator;
  TCommandId id;
};

struct TMenuLayout {
  const char* caption;
  std::vector<TLayoutEntry> items;
};

// MainMenu1's four drop-down menus.
const std::vector<TMenuLayout>& MainMenuLayout();
// PopupMenu1, the tree view's context menu.
const std::vector<TLayoutEntry>& PopupMenuLayout();
// ToolBar1, left to right.
const std::vector<TLayoutEntry>& ToolBarLayout();
