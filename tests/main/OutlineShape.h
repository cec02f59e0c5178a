// The outline shapes of tests/outline/TreeShape.h for Qt tests: one node a
// line, a tab per level, "+" on a node that has children and is expanded.
// Build turns such text into an outline; Shape writes one back, without the
// selection and without the last line's "\n".
#pragma once

#include <QString>

#include "TreeShape.h"
#include "outline/TreeNodes.h"

namespace OutlineShape {

inline void Build(TTreeNodes& outline, const QString& shape) {
  TreeShape::Build(outline, shape.toStdString());
}

inline QString Shape(const TTreeNodes& outline) {
  QString shape = QString::fromStdString(TreeShape::Shape(outline, TreeShape::kNoMarks));
  if (shape.endsWith(QLatin1Char('\n'))) shape.chop(1);
  return shape;
}

// The node at an absolute index; -1 gives none.
inline TTreeNode* At(TTreeNodes& outline, int index) {
  return index < 0 ? nullptr : outline.GetNodeFromIndex(index);
}

}  // namespace OutlineShape
