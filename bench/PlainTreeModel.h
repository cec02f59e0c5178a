// The baseline the tree view is measured against: Qt's own tree view over
// the least model an outline can have, read-only, with nothing of its own
// per node (an index's internal pointer is its node).
#pragma once

#include <QAbstractItemModel>
#include <QString>

#include "outline/TreeNodes.h"

class TPlainTreeModel : public QAbstractItemModel {
 public:
  explicit TPlainTreeModel(TTreeNodes& nodes) : m_nodes(nodes) {}

  static TTreeNode* NodeAt(const QModelIndex& index) {
    return static_cast<TTreeNode*>(index.internalPointer());
  }
  QModelIndex IndexOf(const TTreeNode* node) const {
    return node ? createIndex(node->Index(), 0, const_cast<TTreeNode*>(node)) : QModelIndex();
  }

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override {
    if (column != 0 || row < 0) return {};
    if (const TTreeNode* node = parent.isValid() ? NodeAt(parent) : nullptr)
      return row < node->GetCount() ? createIndex(row, 0, node->GetItem(row)) : QModelIndex();
    return row < m_nodes.RootCount() ? createIndex(row, 0, m_nodes.Root(row)) : QModelIndex();
  }
  QModelIndex parent(const QModelIndex& child) const override {
    return child.isValid() ? IndexOf(NodeAt(child)->GetParent()) : QModelIndex();
  }
  int rowCount(const QModelIndex& parent = {}) const override {
    if (parent.column() > 0) return 0;
    return parent.isValid() ? NodeAt(parent)->GetCount() : m_nodes.RootCount();
  }
  int columnCount(const QModelIndex& = {}) const override { return 1; }
  bool hasChildren(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? NodeAt(parent)->GetChildren() : m_nodes.RootCount() > 0;
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || role != Qt::DisplayRole) return {};
    const std::string_view text = NodeAt(index)->Text();
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  }

 private:
  TTreeNodes& m_nodes;
};
