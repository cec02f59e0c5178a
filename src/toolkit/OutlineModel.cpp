/*
 * Presents the outline to Qt's views and turns its change notifications into model signals. Reads
 * go straight to the nodes behind the indexes; edits go through setData to the node, whose
 * TextChanged call then informs the views. Structural changes come in pairs of calls, before and
 * after, and become row signals, or a single model reset when the outline is frozen, being cleared
 * or being replaced. The flag m_resetting is shared by these paths: while it is set a reset is
 * open, and the separate notifications are swallowed.
 */
#include "toolkit/OutlineModel.h"

TOutlineModel::TOutlineModel(TTreeNodes& nodes, QObject* parent)
    : QAbstractItemModel(parent), m_nodes(nodes) {
  m_nodes.AddObserver(this);
}

TOutlineModel::~TOutlineModel() { m_nodes.RemoveObserver(this); }

void TOutlineModel::BeginReplace() {
  // An early return leaves m_replacing false, so the matching EndReplace does nothing and the
  // reset already open is closed by whoever opened it.
  if (m_resetting) return;  // already rebuilding
  beginResetModel();
  m_resetting = true;
  m_replacing = true;
  m_nodes.RemoveObserver(this);
}

void TOutlineModel::EndReplace() {
  if (!m_replacing) return;
  // Observing resumes and the flags drop before endResetModel, because views react inside that
  // call and must find the model out of its changing state.
  m_nodes.AddObserver(this);
  m_replacing = false;
  m_resetting = false;
  endResetModel();
}

TTreeNode* TOutlineModel::NodeAt(const QModelIndex& index) const noexcept {
  return index.isValid() ? static_cast<TTreeNode*>(index.internalPointer()) : nullptr;
}

QModelIndex TOutlineModel::IndexOf(const TTreeNode* node) const {
  // No node means the invisible root, which Qt writes as an invalid index; parent() relies on this
  // for top-level nodes.
  if (!node) return {};
  return createIndex(node->Index(), 0, const_cast<TTreeNode*>(node));
}

void TOutlineModel::SetEncoding(TTextEncoding encoding) {
  if (encoding == m_encoding) return;
  // Inside an open reset the views will read the texts again anyway, and a second beginResetModel
  // must not be nested in the first.
  const bool wasResetting = m_resetting;
  if (!wasResetting) beginResetModel();
  m_encoding = encoding;
  if (!wasResetting) endResetModel();
}

// --- QAbstractItemModel ---------------------------------------------------

QModelIndex TOutlineModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0) return {};
  if (TTreeNode* parentNode = NodeAt(parent)) {
    if (row >= parentNode->GetCount()) return {};
    return createIndex(row, 0, parentNode->GetItem(row));
  }
  if (parent.isValid() || row >= m_nodes.RootCount()) return {};
  return createIndex(row, 0, m_nodes.Root(row));
}

QModelIndex TOutlineModel::parent(const QModelIndex& child) const {
  const TTreeNode* node = NodeAt(child);
  return node ? IndexOf(node->GetParent()) : QModelIndex();
}

int TOutlineModel::rowCount(const QModelIndex& parent) const {
  // Children hang on column 0 alone, as Qt's tree models have it.
  if (parent.column() > 0) return 0;
  if (const TTreeNode* node = NodeAt(parent)) return node->GetCount();
  return m_nodes.RootCount();
}

int TOutlineModel::columnCount(const QModelIndex& parent) const {
  return parent.column() > 0 ? 0 : 1;
}

bool TOutlineModel::hasChildren(const QModelIndex& parent) const {
  if (parent.column() > 0) return false;
  if (const TTreeNode* node = NodeAt(parent)) return node->GetChildren();
  return m_nodes.RootCount() > 0;
}

QVariant TOutlineModel::data(const QModelIndex& index, int role) const {
  TTreeNode* node = NodeAt(index);
  if (!node) return {};
  switch (role) {
    case Qt::DisplayRole:
      // What is drawn, measured, searched by typing and read out: the start
      // of a long text is enough for all of them.
      return DecodeLabel(node->Text(), m_encoding);
    case Qt::EditRole:
      return DecodeText(node->Text(), m_encoding);
    case Qt::DecorationRole:
      if (Decoration) return Decoration(node);
      return {};
    default:
      return {};
  }
}

bool TOutlineModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  TTreeNode* node = NodeAt(index);
  if (!node || role != Qt::EditRole) return false;
  const QString text = value.toString();
  // A text left as it was keeps its bytes, even where they do not decode
  // cleanly.
  if (text == DecodeText(node->Text(), m_encoding)) return true;
  const std::optional<std::string> bytes = EncodeText(text, m_encoding);
  if (!bytes) return false;
  try {
    node->SetText(*bytes);  // TextChanged sends dataChanged
  } catch (const EOutlineError&) {
    return false;  // no room for the text; the node keeps its old one
  }
  return true;
}

Qt::ItemFlags TOutlineModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

// --- TTreeObserver --------------------------------------------------------

void TOutlineModel::BeginFrozenReset() {
  // Later changes of the same batch end here, as the first has already opened the reset.
  if (m_resetting) return;
  beginResetModel();
  m_resetting = true;
  m_frozenReset = true;
}

void TOutlineModel::NodeAboutToBeInserted(TTreeNode* parent, int index) {
  // Tested before m_resetting, so that the first change of a frozen batch opens its reset. The
  // completing call then finds m_resetting set and emits nothing, which keeps begin and end calls
  // paired.
  if (Frozen()) return BeginFrozenReset();
  if (m_resetting) return;
  m_changing = true;
  beginInsertRows(IndexOf(parent), index, index);
}

void TOutlineModel::NodeInserted(TTreeNode*) {
  if (m_resetting) return;
  endInsertRows();
  m_changing = false;
}

void TOutlineModel::NodeAboutToBeRemoved(TTreeNode* node) {
  if (Frozen()) return BeginFrozenReset();
  if (m_resetting) return;
  // The row and the parent are read now, while the node is still in its place.
  const int row = node->Index();
  m_changing = true;
  beginRemoveRows(IndexOf(node->GetParent()), row, row);
}

void TOutlineModel::NodeRemoved(TTreeNode*, int) {
  if (m_resetting) return;
  endRemoveRows();
  m_changing = false;
}

void TOutlineModel::NodeAboutToBeMoved(TTreeNode* node, TTreeNode* newParent, int newIndex) {
  if (Frozen()) return BeginFrozenReset();
  if (m_resetting) return;
  const QModelIndex from = IndexOf(node->GetParent());
  const int row = node->Index();
  m_changing = true;
  // Qt refuses, for instance, a move that changes nothing: row 2 to position 2 or 3 under the same
  // parent. After a refusal endMoveRows must not be called, so m_moveAsReset tells NodeMoved to
  // close a reset instead.
  if (!beginMoveRows(from, row, row, IndexOf(newParent), newIndex)) {
    // Not a move Qt can express; the views rebuild instead.
    beginResetModel();
    m_resetting = true;
    m_moveAsReset = true;
  }
}

void TOutlineModel::NodeMoved(TTreeNode*) {
  m_changing = false;
  // Has to come before the m_resetting test: the refused move set that flag itself, and returning
  // on it would leave the reset open.
  if (m_moveAsReset) {
    m_moveAsReset = false;
    m_resetting = false;
    endResetModel();
    return;
  }
  if (m_resetting) return;
  endMoveRows();
}

void TOutlineModel::TextChanged(TTreeNode* node) {
  if (m_resetting) return;
  const QModelIndex index = IndexOf(node);
  emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
}

void TOutlineModel::ExpandedChanged(TTreeNode* node) {
  if (m_resetting) return;  // the rebuild reads the flags afresh
  emit NodeExpandedChanged(node);
}

void TOutlineModel::SelectionChanged(TTreeNode* previous, TTreeNode* current) {
  if (m_resetting) return;
  emit NodeSelectionChanged(previous, current);
}

void TOutlineModel::AboutToBeCleared() {
  if (Frozen()) return BeginFrozenReset();
  if (m_resetting) return;
  // Stays open until Cleared, so the views do not touch nodes while they are being deleted.
  beginResetModel();
  m_resetting = true;
}

void TOutlineModel::Cleared() {
  if (m_frozenReset || !m_resetting) return;  // the frozen batch ends the reset
  m_resetting = false;
  endResetModel();
}

void TOutlineModel::UpdateBegun() {}

void TOutlineModel::UpdateEnded() {
  // A batch without structural changes opened no reset, so there is nothing to close; its text
  // changes have already gone out as dataChanged.
  if (!m_frozenReset) return;
  m_frozenReset = false;
  m_resetting = false;
  endResetModel();
}
