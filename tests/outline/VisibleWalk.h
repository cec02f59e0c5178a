// The visible rows of an outline found the plain way, by walking it, to hold
// the outline's own counts against.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "outline/TreeNodes.h"

namespace VisibleWalk {

// The visible nodes in pre-order: a node's children follow it when it is
// expanded and has them.
inline std::vector<TTreeNode*> Rows(const TTreeNodes& outline) {
  std::vector<TTreeNode*> rows;
  TTreeNode* node = outline.GetFirstNode();
  while (node) {
    rows.push_back(node);
    if (node->GetExpanded() && node->GetChildren()) {
      node = node->GetItem(0);
      continue;
    }
    while (node && !node->getNextSibling()) node = node->GetParent();
    if (node) node = node->getNextSibling();
  }
  return rows;
}

// The rows of node's subtree while node is visible.
inline int RowsOf(const TTreeNode* node) {
  int rows = 1;
  if (node->GetExpanded())
    for (int i = 0; i < node->GetCount(); ++i) rows += RowsOf(node->GetItem(i));
  return rows;
}

// The texts of the visible rows, each followed by a space.
inline std::string Texts(const TTreeNodes& outline) {
  std::string texts;
  for (TTreeNode* node : Rows(outline)) texts.append(node->Text()).append(" ");
  return texts;
}

// Empty when VisibleCount, GetVisibleNode, FindVisible, VisibleRowOf and VisibleRows
// agree with the walk for every row and every node; else the first thing
// that does not.
inline std::string Mismatch(const TTreeNodes& outline) {
  const std::vector<TTreeNode*> rows = Rows(outline);
  const int count = static_cast<int>(rows.size());
  if (outline.VisibleCount() != count)
    return "VisibleCount " + std::to_string(outline.VisibleCount()) + ", walk " +
           std::to_string(count);
  std::unordered_map<const TTreeNode*, int> rowOf;
  for (int row = 0; row < count; ++row) {
    rowOf[rows[static_cast<std::size_t>(row)]] = row;
    if (outline.GetVisibleNode(row) != rows[static_cast<std::size_t>(row)])
      return "GetVisibleNode(" + std::to_string(row) + ")";
  }
  // FindVisible from the first, a middle and the last row: every row once,
  // in row order from there and round.
  for (int start : {0, count / 2, count - 1}) {
    if (start >= count) break;  // no rows
    std::vector<const TTreeNode*> asked;
    TTreeNode* from = rows[static_cast<std::size_t>(start)];
    if (outline.FindVisible(from, [&](const TTreeNode* node) {
          asked.push_back(node);
          return false;
        }) != nullptr)
      return "FindVisible found a node that matched nothing";
    for (int i = 0; i < count; ++i)
      if (asked.size() != rows.size() ||
          asked[static_cast<std::size_t>(i)] != rows[static_cast<std::size_t>((start + i) % count)])
        return "FindVisible from row " + std::to_string(start) + " went another way";
    TTreeNode* before = rows[static_cast<std::size_t>((start + count - 1) % count)];
    if (outline.FindVisible(from, [&](const TTreeNode* node) { return node == before; }) != before)
      return "FindVisible from row " + std::to_string(start) + " missed the row before it";
  }
  if (outline.FindVisible(nullptr, [](const TTreeNode*) { return true; }) != nullptr)
    return "FindVisible(nullptr)";
  for (int outside : {-1, count, count + 1})
    if (outline.GetVisibleNode(outside) != nullptr)
      return "GetVisibleNode(" + std::to_string(outside) + ") outside the rows";
  if (outline.VisibleRowOf(nullptr) != -1) return "VisibleRowOf(nullptr)";
  for (TTreeNode* node = outline.GetFirstNode(); node; node = node->GetNext()) {
    auto found = rowOf.find(node);
    const int row = found == rowOf.end() ? -1 : found->second;
    if (node->FirstByte() !=
        (node->Text().empty() ? 0 : static_cast<unsigned char>(node->Text()[0])))
      return "FirstByte(" + std::string(node->Text()) + ")";
    if (outline.VisibleRowOf(node) != row)
      return "VisibleRowOf(" + std::string(node->Text()) + ") " +
             std::to_string(outline.VisibleRowOf(node)) + ", walk " + std::to_string(row);
    // Each node against its children's counts: as every node is checked,
    // from the leaves (1) up each count equals RowsOf, at a pass's cost.
    int children = 0;
    for (int i = 0; i < node->GetCount(); ++i) children += node->GetItem(i)->VisibleRows();
    if (node->ChildrenRows() != children)
      return "ChildrenRows(" + std::string(node->Text()) + ") " +
             std::to_string(node->ChildrenRows()) + ", children's sum " + std::to_string(children);
    const int rows = 1 + (node->GetExpanded() ? children : 0);
    if (node->VisibleRows() != rows)
      return "VisibleRows(" + std::string(node->Text()) + ") " +
             std::to_string(node->VisibleRows()) + ", children's sum " + std::to_string(rows);
  }
  return "";
}

}  // namespace VisibleWalk
