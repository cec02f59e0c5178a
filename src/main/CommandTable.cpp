/*
 * Keeps the fixed description of the main window's commands apart from the code that runs them.
 * Each command has one row with its texts, shortcut and pointers to its action and handlers; a
 * null last pointer means the row names no update handler. The menu, popup and tool bar layouts
 * hold just command ids, which CommandRow turns back into rows. That lookup indexes directly by
 * id, so the rows must stand in the order of TCommandId, and the build stops when they do not.
 */
#include "main/CommandTable.h"

namespace {

using enum TCommandId;
using F = TfrmMain;

// A shortcut is one number: a key code in the low bits with modifier bits or-ed in. The modifiers
// start at 0x2000, above every key code used here, so the parts never overlap. Letters use their
// capital's character code, and 0 stands for no shortcut.
constexpr std::uint16_t kShift = 0x2000;
constexpr std::uint16_t kCtrl = 0x4000;
constexpr std::uint16_t kAlt = 0x8000;
constexpr std::uint16_t kDelete = 0x2E;
constexpr std::uint16_t kF2 = 0x71;
constexpr std::uint16_t kF11 = 0x7A;
constexpr std::uint16_t kF12 = 0x7B;
// The rows use these local constants, so this ties them to the values the rest of the program uses
// for shortcuts.
static_assert(kShift == scShift && kCtrl == scCtrl && kAlt == scAlt);

constexpr TLayoutEntry Item(TCommandId id) { return {false, id}; }
// The id is mere filler, since an entry has to hold one. Check the separator flag before using the
// id; no layout below lists actStatus as a real item.
constexpr TLayoutEntry Separator() { return {true, actStatus}; }

}  // namespace

// clang-format off
constexpr std::array<TCommandRow, CommandCount> kCommandTable{{
  {actNewNode, "actNewNode", "Правка", "Новый узел", "Новый узел", 4, kF11,
   &F::actNewNode, &F::actNewNodeExecute, nullptr},
  {actFileNew, "actFileNew", "Файл", "Новый", "", 0, kCtrl | 'N',
   &F::actFileNew, &F::actFileNewExecute, &F::actFileNewUpdate},
  {actNewSubnode, "actNewSubnode", "Правка", "Новый подузел", "Новый подузел", 5, kF12,
   &F::actNewSubnode, &F::actNewSubnodeExecute, nullptr},
  {actRename, "actRename", "Правка", "Переименовать", "Переименовать", 6, kF2,
   &F::actRename, &F::actRenameExecute, &F::actRenameUpdate},
  {actFileOpen, "actFileOpen", "Файл", "Открыть", "Открыть", 1, kCtrl | 'O',
   &F::actFileOpen, &F::actFileOpenExecute, nullptr},
  {actFileSave, "actFileSave", "Файл", "Сохранить", "Сохранить", 2, kCtrl | 'S',
   &F::actFileSave, &F::actFileSaveExecute, &F::actFileSaveUpdate},
  {actDeleteNode, "actDeleteNode", "Правка", "Удалить", "Удалить", 7, kCtrl | kDelete,
   &F::actDeleteNode, &F::actDeleteNodeExecute, &F::actDeleteNodeUpdate},
  {actNodeUp, "actNodeUp", "Правка", "Вверх", "Переместить вверх", 8, 0,
   &F::actNodeUp, &F::actNodeUpExecute, &F::actNodeUpUpdate},
  {actNodeDown, "actNodeDown", "Правка", "Вниз", "Переместить вниз", 9, 0,
   &F::actNodeDown, &F::actNodeDownExecute, &F::actNodeDownUpdate},
  {actFont, "actFont", "Вид", "Шрифт...", "Шрифт", -1, 0,
   &F::actFont, &F::actFontExecute, nullptr},
  {actExpand, "actExpand", "Вид", "Раскрыть узел полностью", "Раскрыть узел полностью", 12, 0,
   &F::actExpand, &F::actExpandExecute, &F::actExpandUpdate},
  {actCollapse, "actCollapse", "Вид", "Свернуть узел полностью", "Свернуть узел полностью", 13, 0,
   &F::actCollapse, &F::actCollapseExecute, &F::actExpandUpdate},
  {actNodeLeft, "actNodeLeft", "Правка", "На уровень вверх", "На уровень вверх", 10, 0,
   &F::actNodeLeft, &F::actNodeLeftExecute, &F::actNodeLeftUpdate},
  {actNodeRight, "actNodeRight", "Правка", "На уровень вниз", "На уровень вниз", 11, 0,
   &F::actNodeRight, &F::actNodeRightExecute, &F::actNodeRightUpdate},
  {actAbout, "actAbout", "?", "О программе...", "О программе", -1, 0,
   &F::actAbout, &F::actAboutExecute, nullptr},
  {actBackground, "actBackground", "Вид", "Фон...", "Установка цвета фона", -1, 0,
   &F::actBackground, &F::actBackgroundExecute, nullptr},
  {actFilePrint, "actFilePrint", "Файл", "Печать...", "Печать дерева", 3, kCtrl | 'P',
   &F::actFilePrint, &F::actFilePrintExecute, &F::actFilePrintUpdate},
  {actExit, "actExit", "Файл", "Выход", "Выход", -1, kAlt | 'X',
   &F::actExit, &F::actExitExecute, nullptr},
  {actSaveAs, "actSaveAs", "Файл", "Сохранить как...", "", -1, 0,
   &F::actSaveAs, &F::actSaveAsExecute, &F::actSaveAsUpdate},
  {actStatus, "actStatus", "Фон", "", "", -1, 0,
   &F::actStatus, &F::actStatusExecute, &F::actStatusUpdate},
  {actKarmola, "actKarmola", "?", "Karmola", "", -1, 0,
   &F::actKarmola, &F::actKarmolaExecute, nullptr},
}};
// clang-format on

namespace {

// Compares each row's id with its index at compile time. Exchanging the first two rows, for
// example, would put actFileNew at index 0 and yield false.
constexpr bool EachRowAtItsId() {
  for (std::size_t i = 0; i < kCommandTable.size(); ++i)
    if (static_cast<std::size_t>(kCommandTable[i].id) != i) return false;
  return true;
}
static_assert(EachRowAtItsId(), "a command table row is out of place");
// Worked values of the encoding: F11 alone is 0x7A = 122, Ctrl+N is 16384 + 78 = 16462,
// Ctrl+Delete is 16384 + 46 = 16430 and Alt+X is 32768 + 88 = 32856.
static_assert(kCommandTable[static_cast<int>(actNewNode)].shortCut == 122);
static_assert(kCommandTable[static_cast<int>(actFileNew)].shortCut == 16462);
static_assert(kCommandTable[static_cast<int>(actDeleteNode)].shortCut == 16430);
static_assert(kCommandTable[static_cast<int>(actExit)].shortCut == 32856);

}  // namespace

// The constexpr table above feeds the compile-time checks; this copy of it is what CommandRow
// reads at run time.
const std::array<TCommandRow, CommandCount> CommandTable = kCommandTable;

// The index is not range-checked, so id must be one of the commands in the table.
const TCommandRow& CommandRow(TCommandId id) { return CommandTable[static_cast<std::size_t>(id)]; }

// Built on the first call and kept until the program ends, so the reference stays valid for
// callers. Every command except actStatus appears exactly once; a new command needs an entry here
// as well as a row. The ampersand in a title marks the letter that opens the menu from the
// keyboard.
const std::vector<TMenuLayout>& MainMenuLayout() {
  static const std::vector<TMenuLayout> menus{
      {"&Файл",
       {Item(actFileNew), Item(actFileOpen), Item(actFileSave), Item(actSaveAs), Separator(),
        Item(actFilePrint), Separator(), Item(actExit)}},
      {"&Правка",
       {Item(actNewNode), Item(actNewSubnode), Item(actRename), Item(actDeleteNode), Separator(),
        Item(actNodeUp), Item(actNodeDown), Item(actNodeLeft), Item(actNodeRight)}},
      {"&Вид",
       {Item(actExpand), Item(actCollapse), Separator(), Item(actFont), Item(actBackground)}},
      {"&?", {Item(actKarmola), Separator(), Item(actAbout)}},
  };
  return menus;
}

// The same entries in the same order as the "Правка" menu above, but written out separately, so a
// change to one does not reach the other.
const std::vector<TLayoutEntry>& PopupMenuLayout() {
  static const std::vector<TLayoutEntry> items{
      Item(actNewNode), Item(actNewSubnode), Item(actRename),   Item(actDeleteNode), Separator(),
      Item(actNodeUp),  Item(actNodeDown),   Item(actNodeLeft), Item(actNodeRight)};
  return items;
}

// Holds exactly the commands whose row has a number other than -1 before the shortcut, 0 to 13.
// Their order here is its own: actExpand, with 12, stands ahead of actNodeUp, with 8.
const std::vector<TLayoutEntry>& ToolBarLayout() {
  static const std::vector<TLayoutEntry> items{
      Item(actFileNew),   Item(actFileOpen),   Item(actFileSave), Separator(),
      Item(actFilePrint), Separator(),         Item(actNewNode),  Item(actNewSubnode),
      Item(actRename),    Item(actDeleteNode), Separator(),       Item(actExpand),
      Item(actCollapse),  Separator(),         Item(actNodeUp),   Item(actNodeDown),
      Item(actNodeLeft),  Item(actNodeRight)};
  return items;
}
