// Outlines written as indented text (one line per node, a tab per level),
// and the way back from a model or an outline to that text.
#pragma once

#include <QAbstractItemModel>
#include <QString>
#include <string>

#include "outline/OutlineFile.h"
#include "outline/TreeNodes.h"
#include "toolkit/OutlineRows.h"

// Replaces nodes with the outline in text ("A\n\tB\n").
inline void LoadOutline(TTreeNodes& nodes, const std::string& text) {
  std::string data;
  for (char c : text) {
    if (c == '\n') data += '\r';
    data += c;
  }
  LoadFromBytes(nodes, data);
}

// The first node whose text is text, in outline order.
inline TTreeNode* Find(const TTreeNodes& nodes, std::string_view text) {
  for (TTreeNode* node = nodes.GetFirstNode(); node; node = node->GetNext())
    if (node->Text() == text) return node;
  return nullptr;
}

// The model's rows as indented text: a tree model's by its nesting, the
// flat model of visible rows by each row's level.
inline void DumpModel(const QAbstractItemModel& model, const QModelIndex& parent, int level,
                      QString& out) {
  for (int row = 0; row < model.rowCount(parent); ++row) {
    const QModelIndex index = model.index(row, 0, parent);
    const QVariant depth = index.data(TOutlineRowsModel::LevelRole);
    out += QString(depth.isValid() ? depth.toInt() : level, '\t') + index.data().toString() + '\n';
    DumpModel(model, index, level + 1, out);
  }
}

inline QString DumpModel(const QAbstractItemModel& model) {
  QString out;
  DumpModel(model, {}, 0, out);
  return out;
}

// The outline as indented text.
inline QString DumpOutline(const TTreeNodes& nodes) {
  QString out;
  for (TTreeNode* node = nodes.GetFirstNode(); node; node = node->GetNext())
    out += QString(node->GetLevel(), '\t') +
           QString::fromUtf8(node->Text().data(), static_cast<qsizetype>(node->Text().size())) +
           '\n';
  return out;
}
