// The enabling rules of the move and view commands, the moves themselves and
// the node pictures, as plain functions of the outline: the window's handlers
// call them and the tests check them without a window.
#pragma once

#include <vector>

#include "outline/TreeNodes.h"

namespace MoveRules {

// --- Enabling rules; node is the selected node or none ---

inline bool CanMoveUp(const TTreeNode* node) {
  return node != nullptr && node->getPrevSibling() != nullptr;
}
inline bool CanMoveDown(const TTreeNode* node) {
  return node != nullptr && node->getNextSibling() != nullptr;
}
inline bool CanMoveLeft(const TTreeNode* node) {
  return node != nullptr && node->GetParent() != nullptr;
}
// A selected node's parent always has a child, the node itself: the rule comes
// down to "a node is selected", also one without siblings.
inline bool CanMoveRight(const TTreeNode* node) {
  return node != nullptr && (node->GetParent() == nullptr || node->GetParent()->GetChildren());
}
// Expand fully and Collapse fully share it.
inline bool CanExpandFully(const TTreeNode* node) { return node != nullptr && node->GetChildren(); }

// --- The moves; each carries the node's whole subtree ---

// node and its previous sibling trade places.
inline void MoveUp(TTreeNode* node) {
  node->MoveTo(node->getPrevSibling(), TNodeAttachMode::naInsert);
}

// node and its next sibling trade places.
inline void MoveDown(TTreeNode* node) {
  TTreeNode* next = node->getNextSibling();
  if (TTreeNode* afterNext = next->getNextSibling())
    node->MoveTo(afterNext, TNodeAttachMode::naInsert);
  else
    node->MoveTo(next, TNodeAttachMode::naAdd);
}

// node becomes the last child of its former grandparent, or the last root.
inline void MoveLeft(TTreeNode* node) { node->MoveTo(node->GetParent(), TNodeAttachMode::naAdd); }

// node becomes the last child of newParent, one of its siblings.
inline void MoveRight(TTreeNode* node, TTreeNode* newParent) {
  node->MoveTo(newParent, TNodeAttachMode::naAddChild);
}

// The lines of the lower-level node dialog: node's siblings in their order,
// without node itself.
inline std::vector<TTreeNode*> LowerLevelCandidates(const TTreeNodes& outline,
                                                    const TTreeNode* node) {
  std::vector<TTreeNode*> candidates;
  const TTreeNode* parent = node->GetParent();
  const int count = parent != nullptr ? parent->GetCount() : outline.RootCount();
  candidates.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    TTreeNode* sibling = parent != nullptr ? parent->GetItem(i) : outline.Root(i);
    if (sibling != node) candidates.push_back(sibling);
  }
  return candidates;
}

// --- Node pictures of the tree view ---

enum TNodePicture : int { npLeaf = 0, npCollapsed = 1, npExpanded = 2 };

// The has-children flag first; the expanded flag counts only when it is set.
inline int NodePicture(const TTreeNode* node) {
  if (!node->GetChildren()) return npLeaf;
  return node->GetExpanded() ? npExpanded : npCollapsed;
}

}  // namespace MoveRules
