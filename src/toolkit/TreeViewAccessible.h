// What assistive technology (a screen reader, through Qt's AT-SPI bridge)
// sees of the tree view: a tree whose children are the visible rows, one
// tree item each, with the node's label, depth, expanded state and
// selection. An item is built only when a reader asks for its row and lives
// while its node stays on a row, so an outline of a million rows costs what
// the reader looks at.
#pragma once

#include <cstddef>

class QModelIndex;
class TTreeView;

namespace treeview_accessible {

// Makes Qt build our interfaces for every TTreeView; done once, by the view.
void InstallFactory();

// How many row items exist now.
std::size_t ItemCount(TTreeView* view);

// The reader's focus moves to the row of index (the view has the focus).
void NotifyFocus(TTreeView* view, const QModelIndex& index);
// The row of index is now the one selected.
void NotifySelected(TTreeView* view, const QModelIndex& index);

}  // namespace treeview_accessible
