// TEMPORARY walk-based stand-in for the outline's visible-row index.
#pragma once
#include "outline/TreeNodes.h"

namespace shim {
// An expanded node without children adds nothing below itself, so expansion alone does not count.
inline bool Shows(const TTreeNode* n) { return n->GetExpanded() && n->GetChildren(); }
// Rows the node's subtree takes up, its own included: 1 for a leaf or a collapsed node, whatever
// lies under it.
inline int VisibleRows(const TTreeNode* n) {
  int rows = 1;
  if (Shows(n))
    for (int i = 0; i < n->GetCount(); ++i) rows += VisibleRows(n->GetItem(i));
  return rows;
}
inline int VisibleCount(const TTreeNodes& nodes) {
  int rows = 0;
  for (int i = 0; i < nodes.RootCount(); ++i) rows += VisibleRows(nodes.Root(i));
  return rows;
}
// Gives -1 for a null node or one under a collapsed ancestor; the node's own expansion does not
// matter.
inline int VisibleRowOf(const TTreeNodes& nodes, const TTreeNode* node) {
  if (!node) return -1;
  for (const TTreeNode* up = node->GetParent(); up; up = up->GetParent())
    if (!up->GetExpanded()) return -1;
  int row = 0;
  for (const TTreeNode* n = node; n; n = n->GetParent()) {
    // Climbing to the root, each level adds the rows of the earlier siblings, then one for the
    // parent's own row. With a collapsed first root, the second root's second child after a leaf
    // is at 1 + 1 + 1 = 3.
    for (int i = 0; i < n->Index(); ++i)
      row += VisibleRows(n->GetParent() ? n->GetParent()->GetItem(i) : nodes.Root(i));
    if (n->GetParent()) row += 1;
  }
  return row;
}
inline TTreeNode* GetVisibleNode(const TTreeNodes& nodes, int row) {
  if (row < 0) return nullptr;
  int count = nodes.RootCount();
  const TTreeNode* parent = nullptr;
  for (;;) {
    bool down = false;
    for (int i = 0; i < count && !down; ++i) {
      TTreeNode* child = parent ? parent->GetItem(i) : nodes.Root(i);
      const int rows = VisibleRows(child);
      // The row lies in this child's subtree: 0 is the child itself, otherwise its own row is
      // taken off and the search goes on among its children.
      if (row < rows) {
        if (row == 0) return child;
        row -= 1;
        parent = child;
        count = child->GetCount();
        down = true;
        continue;
      }
      row -= rows;
    }
    if (!down) return nullptr;
  }
}
}  // namespace shim
