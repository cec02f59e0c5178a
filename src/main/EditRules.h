// The rules of the node editing commands as plain functions.
#pragma once

#include <QString>

class TTreeNode;

// Rename and Delete work on the selected node.
inline bool RenameEnabled(const TTreeNode* selection) { return selection != nullptr; }
inline bool DeleteNodeEnabled(const TTreeNode* selection) { return selection != nullptr; }

inline QString NewNodeText() { return QStringLiteral("Новый узел"); }
inline QString LabelTooLongToEdit() {
  return QStringLiteral("Текст этого узла слишком длинный, чтобы править его на месте.");
}
inline QString DeleteNodeQuestion() { return QStringLiteral("Удалить этот раздел?"); }
