// The outline's visible rows as a flat item model, for the tree view. A node
// is on a row while every ancestor of it is expanded; the rows come in
// outline order. The model holds no copy of the outline and nothing per row:
// the outline answers which node is on a row and which row a node is on, and
// an index's internal pointer is its TTreeNode; only the few rows a view
// looked up last are remembered, until the outline's next change. Every
// change of the outline arrives as one TTreeObserver call that becomes the
// matching begin/end signal pair over the rows it shows or hides; a whole
// branch expanded or collapsed at once, a frozen batch and a replaced
// outline rebuild instead.
#pragma once

#include <QAbstractListModel>
#include <QIcon>
#include <deque>
#include <functional>

#include "outline/TreeNodes.h"
#include "toolkit/TextCodec.h"

class TOutlineRowsModel : public QAbstractListModel, private TTreeObserver {
  Q_OBJECT

 public:
  explicit TOutlineRowsModel(TTreeNodes& nodes, QObject* parent = nullptr);
  ~TOutlineRowsModel() override;

  TTreeNodes& Nodes() const noexcept { return m_nodes; }
  TTreeNode* NodeAt(const QModelIndex& index) const noexcept;
  // The index of a node's row. A node inside a collapsed branch has no row:
  // its index is not valid, but still names the node (NodeAt gives it back).
  QModelIndex IndexOf(const TTreeNode* node) const;
  // The depth of the index's node (0 for a root), or -1 for an index of no
  // node. Cheap for the rows a view has looked up since the outline last
  // changed; for others it costs the depth, as GetLevel does.
  int LevelOf(const QModelIndex& index) const;

  // Node texts are decoded for display and edits encoded with this.
  // Changing it rebuilds the rows.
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

  // The depth of the row's node (0 for a root), as an int.
  static constexpr int LevelRole = Qt::UserRole + 1;

  // --- QAbstractItemModel ---
  QModelIndex index(int row, int column = 0, const QModelIndex& parent = {}) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  // EditRole takes the text exactly; false, with the node unchanged, when a
  // character of it has no byte in the encoding (or the outline has no room
  // left for the text).
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 signals:
  // The outline's expanded flag and selection, as the outline reports them.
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
  void ExpandedAboutToChange(TTreeNode* node) override;
  void ExpandedChanged(TTreeNode* node) override;
  void BranchAboutToChange(TTreeNode* top) override;
  void BranchChanged(TTreeNode* top) override;
  // A branch's rows are rebuilt at its end: the calls of its nodes would
  // change nothing.
  bool FollowsBranchNodes() const override { return false; }
  void SelectionChanged(TTreeNode* previous, TTreeNode* current) override;
  void AboutToBeCleared() override;
  void Cleared() override;
  void UpdateBegun() override;
  void UpdateEnded() override;

  // While the outline is frozen, its first structural change opens a reset
  // that the end of the update closes: one rebuild for the whole batch.
  bool Frozen() const noexcept { return m_nodes.IsUpdating(); }
  void BeginFrozenReset();
  void BeginReset();
  void EndReset();
  // Whether node shows its children (its own row aside).
  static bool ShowsChildren(const TTreeNode* node) noexcept {
    return node->GetExpanded() && node->GetChildren();
  }
  // The row where the index-th child of parent is shown (or would be), or
  // -1 when parent's children are out of sight.
  int ChildRow(const TTreeNode* parent, int index) const noexcept;
  void RepaintRow(const TTreeNode* node);
  // The node on a row of the outline's, through the rows remembered below.
  TTreeNode* RowNode(int row) const;
  // Called for every node of a branch expanded at once: nothing to do, most
  // of the time.
  void ForgetRows() const noexcept {
    if (!m_run.empty()) m_run.clear();
  }

  // The rows last looked up, one unbroken run of them with their nodes'
  // depths. A view asks for the same rows in sight over and over, and from
  // a row the next or the previous is a step away, while finding a row from
  // the top, or a node's depth from its ancestors, costs the depth of the
  // outline. Forgotten at every call of the outline's, before anything else
  // happens in it: the outline is the one answer.
  struct TRunRow {
    TTreeNode* node;
    int level;
  };
  static constexpr std::size_t kRunRows = 1024;
  static constexpr int kStepRows = 128;
  mutable std::deque<TRunRow> m_run;
  mutable int m_runFirst = 0;  // the row of m_run.front()

  // The pending begin call, closed by the outline's matching "done" call.
  enum class Pending { None, Insert, Remove, Move, RowsChanged };

  TTreeNodes& m_nodes;
  TTextEncoding m_encoding = TTextEncoding::Utf8;
  // The row count the views were last told: between a begin and its end
  // the outline has moved on already.
  int m_rows = 0;
  int m_pendingRows = 0;  // rows the pending insert or remove adds or takes
  Pending m_pending = Pending::None;
  TTreeNode* m_pendingParent = nullptr;  // a parent whose button may change
  int m_branchDepth = 0;                 // inside BranchAboutToChange / BranchChanged
  bool m_resetting = false;              // between beginResetModel and endResetModel
  bool m_frozenReset = false;            // that reset lasts until UpdateEnded
  bool m_branchReset = false;            // that reset lasts until BranchChanged
  bool m_changing = false;
  bool m_replacing = false;  // between BeginReplace and EndReplace
};
