/*
 * Turns each change the outline reports into begin/end row signals for the views, or into one
 * model reset where the change is too broad to follow. The "about to" callbacks measure rows while
 * the outline is still in its old state and note the result in m_pending and m_pendingRows; the
 * "done" callbacks apply it to m_rows and close the signal. An open reset silences them, and flags
 * record which call may end it. Lookups from row to node go through a short run of remembered
 * rows, which structural callbacks drop.
 */
#include "toolkit/OutlineRows.h"

#include <algorithm>

TOutlineRowsModel::TOutlineRowsModel(TTreeNodes& nodes, QObject* parent)
    : QAbstractListModel(parent), m_nodes(nodes), m_rows(nodes.VisibleCount()) {
  m_nodes.AddObserver(this);
}

TOutlineRowsModel::~TOutlineRowsModel() { m_nodes.RemoveObserver(this); }

void TOutlineRowsModel::BeginReplace() {
  // The early return leaves m_replacing false, so the matching EndReplace does nothing and the
  // reset already open is ended by whoever began it.
  if (m_resetting) return;  // already rebuilding
  BeginReset();
  m_replacing = true;
  m_nodes.RemoveObserver(this);
}

void TOutlineRowsModel::EndReplace() {
  if (!m_replacing) return;
  // Observing resumes before the reset ends, so a change made by a slot of modelReset is followed
  // again.
  m_nodes.AddObserver(this);
  m_replacing = false;
  EndReset();
}

void TOutlineRowsModel::BeginReset() {
  ForgetRows();
  beginResetModel();
  m_resetting = true;
  // No begin call is left pending, so a later "done" call cannot send an end signal without a
  // partner.
  m_pending = Pending::None;
}

void TOutlineRowsModel::EndReset() {
  ForgetRows();
  m_resetting = false;
  m_frozenReset = false;
  m_branchReset = false;
  // The count and the flags must be right before endResetModel: views read rowCount from inside
  // its signal.
  m_rows = m_nodes.VisibleCount();
  endResetModel();
}

TTreeNode* TOutlineRowsModel::NodeAt(const QModelIndex& index) const noexcept {
  // An internal pointer means a node only in this model's own indexes; a default or foreign index
  // gives nullptr.
  return index.model() == this ? static_cast<TTreeNode*>(index.internalPointer()) : nullptr;
}

QModelIndex TOutlineRowsModel::IndexOf(const TTreeNode* node) const {
  if (!node) return {};
  // A row looked up lately is known without a climb.
  for (std::size_t i = 0; i < m_run.size(); ++i)
    if (m_run[i].node == node)
      return createIndex(m_runFirst + static_cast<int>(i), 0, const_cast<TTreeNode*>(node));
  return createIndex(m_nodes.VisibleRowOf(node), 0, const_cast<TTreeNode*>(node));
}

void TOutlineRowsModel::SetEncoding(TTextEncoding encoding) {
  if (encoding == m_encoding) return;
  const bool wasResetting = m_resetting;
  // Inside a reset already running the change simply joins it, since begin and end must stay
  // paired.
  if (!wasResetting) beginResetModel();
  ForgetRows();
  m_encoding = encoding;
  if (!wasResetting) endResetModel();
}

int TOutlineRowsModel::ChildRow(const TTreeNode* parent, int index) const noexcept {
  if (!parent)
    return index < m_nodes.RootCount() ? m_nodes.VisibleRowOf(m_nodes.Root(index))
                                       : m_nodes.VisibleCount();
  // A flag kept by a node without children takes effect with its first one.
  if (!parent->GetExpanded()) return -1;
  // VisibleRows counts the node's own row too. For a parent on row 4 showing two leaves it is 3,
  // so a child appended at index 2 lands on row 4 + 3 = 7, just below the last leaf.
  const int row = m_nodes.VisibleRowOf(parent);
  if (row < 0) return -1;
  if (index < parent->GetCount()) return m_nodes.VisibleRowOf(parent->GetItem(index));
  return row + parent->VisibleRows();
}

// The row's button (and its picture, asked afresh) may have changed.
void TOutlineRowsModel::RepaintRow(const TTreeNode* node) {
  // A reset makes the views read everything again, so no single row needs a signal during one.
  if (!node || m_resetting) return;
  const QModelIndex index = IndexOf(node);
  if (index.isValid()) emit dataChanged(index, index, {Qt::DecorationRole});
}

// --- QAbstractItemModel ---------------------------------------------------

QModelIndex TOutlineRowsModel::index(int row, int column, const QModelIndex& parent) const {
  // The bound is m_rows, the count the views were told, not the outline's own, which may differ
  // between a begin and its end.
  if (column != 0 || row < 0 || row >= m_rows || parent.isValid()) return {};
  TTreeNode* node = RowNode(row);
  return node ? createIndex(row, 0, node) : QModelIndex();
}

namespace {

// The node on the row after node's (a step down in outline order, skipping
// what collapsed nodes hide) and its level; none after the last row.
TTreeNode* RowAfter(TTreeNode* node, int& level) noexcept {
  if (node->GetExpanded() && node->GetChildren()) {
    ++level;
    return node->GetItem(0);
  }
  // Climbs until an ancestor has a next sibling. From a last child at level 2 whose parent is also
  // a last child, two steps up reach the root's next sibling at level 0. When nothing follows,
  // level is left meaningless and must not be used.
  for (; node; node = node->GetParent(), --level)
    if (TTreeNode* next = node->getNextSibling()) return next;
  return nullptr;
}

// The node on the row before node's and its level; none before the first.
TTreeNode* RowBefore(TTreeNode* node, int& level) noexcept {
  TTreeNode* previous = node->getPrevSibling();
  if (!previous) {
    --level;
    return node->GetParent();
  }
  // The row just above is the deepest last node shown under the previous sibling, not that sibling
  // itself when it is open.
  while (previous->GetExpanded() && previous->GetChildren()) {
    previous = previous->GetItem(previous->GetCount() - 1);
    ++level;
  }
  return previous;
}

}  // namespace

TTreeNode* TOutlineRowsModel::RowNode(int row) const {
  const int count = static_cast<int>(m_run.size());
  // A row a screenful or so past either end of the run is reached by steps.
  if (count > 0 && row >= m_runFirst - kStepRows && row < m_runFirst + count + kStepRows &&
      std::max(row - m_runFirst + 1, m_runFirst + count - row) <= static_cast<int>(kRunRows)) {
    // The run grows a step at a time, without gaps, and never past kRunRows. With rows 100 to 149
    // remembered, row 160 takes 11 steps and makes a run of 61; row 300 is beyond 149 + 128 and is
    // looked up afresh.
    while (row >= m_runFirst + static_cast<int>(m_run.size())) {
      int level = m_run.back().level;
      TTreeNode* node = RowAfter(m_run.back().node, level);
      if (!node) return nullptr;
      m_run.push_back({node, level});
    }
    while (row < m_runFirst) {
      int level = m_run.front().level;
      TTreeNode* node = RowBefore(m_run.front().node, level);
      if (!node) return nullptr;
      m_run.push_front({node, level});
      // Moved together with each push, so m_runFirst names the front's row even if the loop
      // returns early.
      --m_runFirst;
    }
    return m_run[static_cast<std::size_t>(row - m_runFirst)].node;
  }
  // Too far away, or the run would grow too long: the outline is asked and a new run starts from
  // this single row.
  TTreeNode* node = m_nodes.GetVisibleNode(row);
  m_run.clear();
  if (node) {
    m_run.push_back({node, node->GetLevel()});
    m_runFirst = row;
  }
  return node;
}

int TOutlineRowsModel::LevelOf(const QModelIndex& index) const {
  const TTreeNode* node = NodeAt(index);
  if (!node) return -1;
  const int row = index.row();
  if (!m_run.empty() && row >= m_runFirst && row < m_runFirst + static_cast<int>(m_run.size())) {
    const TRunRow& known = m_run[static_cast<std::size_t>(row - m_runFirst)];
    // An index kept from before a change may carry a row that another node has now, so the node
    // must match too.
    if (known.node == node) return known.level;
  }
  return node->GetLevel();
}

int TOutlineRowsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : m_rows;
}

QVariant TOutlineRowsModel::data(const QModelIndex& index, int role) const {
  TTreeNode* node = NodeAt(index);
  // Both tests count: the index of a node in a collapsed branch names its node but is not valid.
  if (!node || !index.isValid()) return {};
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
    case LevelRole:
      return LevelOf(index);
    default:
      return {};
  }
}

bool TOutlineRowsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  TTreeNode* node = NodeAt(index);
  if (!node || role != Qt::EditRole) return false;
  const QString text = value.toString();
  // A text left as it was keeps its bytes, even where they do not decode
  // cleanly.
  if (text == DecodeText(node->Text(), m_encoding)) return true;
  // Encoding comes before the node is touched, so a character without a byte leaves the old text
  // whole.
  const std::optional<std::string> bytes = EncodeText(text, m_encoding);
  if (!bytes) return false;
  try {
    node->SetText(*bytes);  // TextChanged sends dataChanged
  } catch (const EOutlineError&) {
    return false;  // no room for the text; the node keeps its old one
  }
  return true;
}

Qt::ItemFlags TOutlineRowsModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemNeverHasChildren;
}

// --- TTreeObserver --------------------------------------------------------

void TOutlineRowsModel::BeginFrozenReset() {
  // Later changes of the batch find the reset open and add nothing. A reset begun elsewhere is not
  // marked frozen, so UpdateEnded leaves it alone.
  if (m_resetting) return;
  BeginReset();
  m_frozenReset = true;
}

void TOutlineRowsModel::NodeAboutToBeInserted(TTreeNode* parent, int index) {
  ForgetRows();
  if (Frozen()) return BeginFrozenReset();
  if (m_resetting) return;
  // Kept even when the new row is out of sight: a collapsed parent on a visible row may still gain
  // its button.
  m_pendingParent = parent;
  const int row = ChildRow(parent, index);
  if (row < 0) return;
  m_changing = true;
  m_pending = Pending::Insert;
  m_pendingRows = 1;
  beginInsertRows({}, row, row);
}

void TOutlineRowsModel::NodeInserted(TTreeNode*) {
  ForgetRows();
  if (m_resetting) return;
  if (m_pending == Pending::Insert) {
    m_pending = Pending::None;
    m_changing = false;
    // Updated before endInsertRows, whose signal makes views ask for the new count.
    m_rows += m_pendingRows;
    endInsertRows();
  }
  // The parent may have got its button.
  RepaintRow(m_pendingParent);
}

void TOutlineRowsModel::NodeAboutToBeRemoved(TTreeNode* node) {
  ForgetRows();
  if (Frozen()) return BeginFrozenReset();
  if (m_resetting) return;
  m_pendingParent = node->GetParent();
  const int row = m_nodes.VisibleRowOf(node);
  if (row < 0) return;
  m_changing = true;
  m_pending = Pending::Remove;
  // Taken while the node is still in place, with the descendants it shows. A node on row 5 with 3
  // visible rows removes rows 5 to 7.
  m_pendingRows = node->VisibleRows();
  beginRemoveRows({}, row, row + m_pendingRows - 1);
}

void TOutlineRowsModel::NodeRemoved(TTreeNode*, int) {
  ForgetRows();
  if (m_resetting) return;
  if (m_pending == Pending::Remove) {
    m_pending = Pending::None;
    m_changing = false;
    m_rows -= m_pendingRows;
    endRemoveRows();
  }
  RepaintRow(m_pendingParent);
}

void TOutlineRowsModel::NodeAboutToBeMoved(TTreeNode* node, TTreeNode* newParent, int newIndex) {
  ForgetRows();
  if (Frozen()) return BeginFrozenReset();
  if (m_resetting) return;
  m_pendingParent = node->GetParent();
  const int from = m_nodes.VisibleRowOf(node);
  const int to = ChildRow(newParent, newIndex);
  const int rows = node->VisibleRows();
  m_pendingRows = rows;
  // Hidden before and after: no row moves, and NodeMoved only repaints the two parents.
  if (from < 0 && to < 0) return;
  m_changing = true;
  // A target from the block's first row to the row just after it changes no order: for two rows at
  // 3, targets 3, 4 and 5 all do so. Qt refuses such a move, so those rows get dataChanged once
  // the node has its new level.
  if (from >= 0 && to >= 0) {
    // Rows that stay where they are, one level up or down, are repainted.
    if ((to >= from && to <= from + rows) || !beginMoveRows({}, from, from + rows - 1, {}, to)) {
      m_pending = Pending::RowsChanged;
      return;
    }
    m_pending = Pending::Move;
  } else if (from >= 0) {
    // Moving into a collapsed branch looks to the views like a removal, and moving out of one like
    // an insertion.
    m_pending = Pending::Remove;
    beginRemoveRows({}, from, from + rows - 1);
  } else {
    m_pending = Pending::Insert;
    beginInsertRows({}, to, to + rows - 1);
  }
}

void TOutlineRowsModel::NodeMoved(TTreeNode* node) {
  ForgetRows();
  if (m_resetting) return;
  // Copied and cleared before any end signal, so a slot that changes the outline again starts from
  // a clean state.
  const Pending pending = m_pending;
  m_pending = Pending::None;
  m_changing = false;
  switch (pending) {
    case Pending::Move:
      endMoveRows();
      break;
    case Pending::Insert:
      m_rows += m_pendingRows;
      endInsertRows();
      break;
    case Pending::Remove:
      m_rows -= m_pendingRows;
      endRemoveRows();
      break;
    case Pending::RowsChanged: {
      const int row = m_nodes.VisibleRowOf(node);
      if (row >= 0) emit dataChanged(index(row), index(row + m_pendingRows - 1));
      break;
    }
    case Pending::None:
      break;
  }
  // The old parent may have lost its button with its last child, and the new one may have gained
  // one.
  RepaintRow(m_pendingParent);
  RepaintRow(node->GetParent());
}

void TOutlineRowsModel::TextChanged(TTreeNode* node) {
  if (m_resetting) return;
  const QModelIndex index = IndexOf(node);
  if (index.isValid()) emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
}

void TOutlineRowsModel::ExpandedAboutToChange(TTreeNode* node) {
  ForgetRows();
  if (m_branchDepth > 0) return;     // the branch's end rebuilds
  if (!node->GetChildren()) return;  // a flag that shows nothing yet
  if (Frozen()) return BeginFrozenReset();
  if (m_resetting) return;
  const int row = m_nodes.VisibleRowOf(node);
  if (row < 0) return;
  if (node->GetExpanded()) {
    // The node's own row stays. On row 4 with 4 visible rows, it takes away rows 5 to 7.
    m_pendingRows = node->VisibleRows() - 1;
    if (m_pendingRows == 0) return;
    m_changing = true;
    m_pending = Pending::Remove;
    beginRemoveRows({}, row + 1, row + m_pendingRows);
  } else {
    m_pendingRows = node->ChildrenRows();
    m_changing = true;
    m_pending = Pending::Insert;
    beginInsertRows({}, row + 1, row + m_pendingRows);
  }
}

void TOutlineRowsModel::ExpandedChanged(TTreeNode* node) {
  ForgetRows();
  if (m_branchDepth > 0) return;
  // During a reset NodeExpandedChanged is not sent either.
  if (m_resetting) return;  // the rebuild reads the flags afresh
  const Pending pending = m_pending;
  m_pending = Pending::None;
  m_changing = false;
  if (pending == Pending::Insert) {
    m_rows += m_pendingRows;
    endInsertRows();
  } else if (pending == Pending::Remove) {
    m_rows -= m_pendingRows;
    endRemoveRows();
  }
  RepaintRow(node);
  emit NodeExpandedChanged(node);
}

void TOutlineRowsModel::BranchAboutToChange(TTreeNode* top) {
  ForgetRows();
  // Counted before any return, so the decrement in BranchChanged balances whichever way this call
  // leaves. Only the outermost branch may open a reset.
  if (m_branchDepth++ > 0) return;
  if (Frozen()) return BeginFrozenReset();
  if (m_resetting) return;
  // A branch out of sight changes no row.
  if (m_nodes.VisibleRowOf(top) < 0) return;
  BeginReset();
  m_branchReset = true;
}

void TOutlineRowsModel::BranchChanged(TTreeNode*) {
  ForgetRows();
  if (--m_branchDepth > 0) return;
  // A reset opened under a frozen outline lacks this flag and waits for UpdateEnded.
  if (m_branchReset) EndReset();
}

void TOutlineRowsModel::SelectionChanged(TTreeNode* previous, TTreeNode* current) {
  if (m_resetting) return;
  emit NodeSelectionChanged(previous, current);
}

void TOutlineRowsModel::AboutToBeCleared() {
  ForgetRows();
  if (Frozen()) return BeginFrozenReset();
  if (m_resetting) return;
  // Neither the frozen nor the replacing flag is set, so Cleared takes this reset as its own to
  // end.
  BeginReset();
}

void TOutlineRowsModel::Cleared() {
  ForgetRows();
  if (m_frozenReset || m_replacing || !m_resetting) return;  // the batch ends the reset
  EndReset();
}

void TOutlineRowsModel::UpdateBegun() { ForgetRows(); }

void TOutlineRowsModel::UpdateEnded() {
  ForgetRows();
  // A batch without structural changes opened no reset, and the views keep their state.
  if (m_frozenReset) EndReset();
}
