// Outlines written as indented text, for tables of cases: one node a line,
// a tab per level, and a leading "+" on a node that has children and is
// expanded. Build turns such text into an outline; Shape writes one back.
#pragma once

#include <QString>
#include <QStringList>
#include <string>

#include "outline/TreeNodes.h"

namespace OutlineShape {

inline void Build(TTreeNodes& outline, const QString& shape) {
  std::vector<TTreeNode*> path;  // the last node seen at each level
  std::vector<TTreeNode*> expanded;
  for (const QString& line : shape.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    qsizetype level = 0;
    while (level < line.size() && line[level] == QLatin1Char('\t')) ++level;
    QString text = line.mid(level);
    const bool open = text.startsWith(QLatin1Char('+'));
    if (open) text.remove(0, 1);
    path.resize(static_cast<std::size_t>(level));
    TTreeNode* parent = path.empty() ? nullptr : path.back();
    TTreeNode* node = outline.AddChild(parent, text.toStdString());
    path.push_back(node);
    if (open) expanded.push_back(node);
  }
  for (TTreeNode* node : expanded) node->Expand(false);
}

inline QString Shape(const TTreeNodes& outline) {
  QStringList lines;
  for (TTreeNode* node = outline.GetFirstNode(); node != nullptr; node = node->GetNext()) {
    const QString mark =
        node->GetChildren() && node->GetExpanded() ? QStringLiteral("+") : QString();
    lines << QString(node->GetLevel(), QLatin1Char('\t')) + mark +
                 QString::fromStdString(std::string(node->Text()));
  }
  return lines.join(QLatin1Char('\n'));
}

// The node at an absolute index; -1 gives none.
inline TTreeNode* At(TTreeNodes& outline, int index) {
  return index < 0 ? nullptr : outline.GetNodeFromIndex(index);
}

}  // namespace OutlineShape
