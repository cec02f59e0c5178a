// Controls bound to actions. Menu items and tool buttons follow their
// action's caption, hint, shortcut text and enabled state, and invoke it
// through the update cycle; the idle pass updates the actions of the visible
// bound controls in the order they were bound.
#pragma once

#include <QIcon>
#include <QString>
#include <vector>

class QAction;
class QMenu;
class QToolButton;
class QWidget;
class TAction;

using TImageList = std::vector<QIcon>;

// --- Controls ---

// Binds control to action: a control that is visible in a usable window has
// its action updated by every idle pass, and its enabled state follows the
// action's.
void BindControl(QWidget* control, TAction* action);
TAction* BoundAction(const QWidget* control);
// The idle pass's update step: every bound control that is visible, in a
// window that is visible, enabled and not blocked by a modal window.
void UpdateBoundActions();

// --- Hints ---

void SetControlHint(QWidget* control, const QString& hint);
// The control's own hint, or when that is empty its parent's, and so on up
// to the window; empty when none has one.
QString ControlHint(const QWidget* control);
// The tooltip of a control bound to action: the hint, with the shortcut's
// display text as "%s (%s)" when there is one; empty without a hint.
QString TooltipText(const TAction& action);

// --- Menus and tool buttons ---

// Fills menu with one item per action, nullptr for a separator. Before the
// menu opens its actions are updated in item order; highlighting an item
// makes its action's hint the application hint, closing the menu empties it.
// A reader reads an item by its caption, its shortcut apart
// (MenuItemAccessible.h).
void FillMenu(QMenu* menu, const std::vector<TAction*>& items, const TImageList& images);
// The actions of menu's items in order, separators left out.
std::vector<TAction*> MenuActions(const QMenu* menu);
void UpdateMenuActions(const QMenu* menu);
// The action a menu item made by FillMenu is bound to; nullptr for others.
TAction* MenuItemAction(const QAction* item);

// A flat image-only button for action, invoking it on click. Its accessible
// name and description are the action's (ToolButtonName, the hint).
QToolButton* NewToolButton(QWidget* parent, TAction* action, const TImageList& images);

// --- What a screen reader reads ---

// A caption without the "&" that marks its mnemonic letter ("&&" stands for
// "&" itself), as a reader speaks it.
QString CaptionWithoutMnemonic(const QString& caption);
// A menu item is read by its caption as the menu shows it ("Печать...").
QString MenuItemName(const TAction& action);
// A tool button shows no text: it is read by the command alone, without the
// ellipsis by which a menu item tells that it opens a window ("Печать").
QString ToolButtonName(const TAction& action);

// Invokes action as a menu, button or key does: Execute behind the error
// boundary.
void InvokeAction(TAction* action);
