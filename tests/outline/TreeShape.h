// Outlines written as indented text, for tables of cases: one node a line
// ending in "\n", a tab per level, then "*" on the selected node and "+" on
// a node that has children and is expanded, then the text. A node keeps its
// expanded flag when its last child is deleted: built, "+" on a node without
// children stands for that flag, and Shape shows it when asked to.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "outline/TreeNodes.h"

namespace TreeShape {

inline void Build(TTreeNodes& outline, std::string_view shape) {
  std::vector<TTreeNode*> path;  // the last node seen at each level
  std::vector<TTreeNode*> expanded;
  TTreeNode* selected = nullptr;
  while (!shape.empty()) {
    const std::size_t end = shape.find('\n');
    std::string_view line = shape.substr(0, end);
    shape.remove_prefix(end == std::string_view::npos ? shape.size() : end + 1);
    std::size_t level = 0;
    while (level < line.size() && line[level] == '\t') ++level;
    line.remove_prefix(level);
    const bool select = !line.empty() && line[0] == '*';
    if (select) line.remove_prefix(1);
    const bool open = !line.empty() && line[0] == '+';
    if (open) line.remove_prefix(1);
    path.resize(level);
    TTreeNode* node = outline.AddChild(path.empty() ? nullptr : path.back(), line);
    path.push_back(node);
    if (open) expanded.push_back(node);
    if (select) selected = node;
  }
  for (TTreeNode* node : expanded) {
    if (node->GetChildren()) {
      node->Expand(false);
    } else {
      // Expanded, then its only child deleted.
      outline.AddChild(node, "");
      node->Expand(false);
      node->GetItem(0)->Delete();
    }
  }
  if (selected) {
    // Selecting expands the ancestors; put back the flags the shape gives.
    std::vector<std::pair<TTreeNode*, bool>> flags;
    for (TTreeNode* up = selected->GetParent(); up; up = up->GetParent())
      flags.emplace_back(up, up->GetExpanded());
    selected->SetSelected(true);
    for (auto [node, open] : flags)
      if (!open) node->Collapse(false);
  }
}

// What Shape marks besides the expanded nodes that have children.
enum Marks : unsigned { kNoMarks = 0, kSelection = 1, kLeafFlags = 2 };

inline std::string Shape(const TTreeNodes& outline, unsigned marks = kSelection) {
  std::string shape;
  for (TTreeNode* node = outline.GetFirstNode(); node; node = node->GetNext()) {
    shape.append(static_cast<std::size_t>(node->GetLevel()), '\t');
    if ((marks & kSelection) && node->GetSelected()) shape += '*';
    if (((marks & kLeafFlags) || node->GetChildren()) && node->GetExpanded()) shape += '+';
    shape.append(node->Text());
    shape += '\n';
  }
  return shape;
}

// The first node in pre-order with the given text.
inline TTreeNode* Find(const TTreeNodes& outline, std::string_view text) {
  for (TTreeNode* node = outline.GetFirstNode(); node; node = node->GetNext())
    if (node->Text() == text) return node;
  return nullptr;
}

}  // namespace TreeShape
