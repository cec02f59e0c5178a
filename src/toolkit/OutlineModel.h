// An item model over the outline (TTreeNodes) for Qt's views. It holds no
// copy of the outline: an index's internal pointer is its TTreeNode, and
// every change of the outline arrives as one TTreeObserver call that becomes
// the matching begin/end signal pair.
#pragma once

#include <QAbstractItemModel>
#include <QIcon>
#include <functional>

#include "outline/TreeNodes.h"
#include "toolkit/TextCodec.h"

class TOutlineModel : public QAbstractItemModel, private TTreeObserver {
  Q_OBJECT

 public:
  explicit TOutlineModel(TTreeNodes& nodes, QObject* parent = nullptr);
  ~TOutlineModel() override;

  TTreeNodes& Nodes() const noexcept { return m_nodes; }
  TTreeNode* NodeAt(const QModelIndex& index) const noexcept;
  QModelIndex IndexOf(const TTreeNode* node) const;

  // Node texts are decoded for display and edits encoded with this.
  // Changing it resets the model.
  TTextEncoding Encoding() const noexcept { return m_encoding; }
  void SetEncoding(TTextEncoding encoding);

  // True while the outline is in the middle of a change (between an
  // "about to" call and its completion, or during a rebuild).
  bool IsChanging() const noexcept { return m_changing || m_resetting; }

  // Around a replacement of the whole outline (a file being read): one
  // rebuild of the views, the outline's calls meanwhile not followed one by
  // one. EndReplace must follow BeginReplace, also when the replacement
  // fails.
  void BeginReplace();
  void EndReplace();

  // The picture of a node, asked each time the node's DecorationRole is read.
  std::function<QIcon(TTreeNode* node)> Decoration;

  // --- QAbstractItemModel ---
  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  bool hasChildren(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  // EditRole takes the text exactly; false, with the node unchanged, when a
  // character of it has no byte in the encoding (or the outline has no room
  // left for the text).
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 signals:
  // The outline's expanded flag and selection, as the outline reports them.
  // Expanded changes are not sent as dataChanged (a full expand of a branch
  // would send one per node); a view repaints when it lays the rows out.
  void NodeExpandedChanged(TTreeNode* node);
  void NodeSelectionChanged(TTreeNode* previous, TTreeNode* current);

 private:
  // --- TTreeObserver ---
  void NodeAboutToBeInserted(TTreeNode* parent, int index) override;
  void NodeInserted(TTreeNode* node) override;
  void NodeAboutToBeRemoved(TTreeNode* node) override;
  void NodeRemoved(TTreeNode* parent, int index) override;
  void NodeAboutToBeMoved(TTreeNode* node, TTreeNode* newParent, int newIndex) override;
  void NodeMoved(TTreeNode* node) override;
  void TextChanged(TTreeNode* node) override;
  void ExpandedChanged(TTreeNode* node) override;
  void SelectionChanged(TTreeNode* previous, TTreeNode* current) override;
  void AboutToBeCleared() override;
  void Cleared() override;
  void UpdateBegun() override;
  void UpdateEnded() override;

  // While the outline is frozen, its first structural change opens a reset
  // that the end of the update closes: one rebuild for the whole batch.
  bool Frozen() const noexcept { return m_nodes.IsUpdating(); }
  void BeginFrozenReset();

  TTreeNodes& m_nodes;
  TTextEncoding m_encoding = TTextEncoding::Utf8;
  bool m_resetting = false;    // between beginResetModel and endResetModel
  bool m_frozenReset = false;  // that reset lasts until UpdateEnded
  bool m_moveAsReset = false;  // a move that beginMoveRows refused
  bool m_changing = false;
  bool m_replacing = false;  // between BeginReplace and EndReplace
};
