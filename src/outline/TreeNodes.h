// The outline: an ordered forest of one-line text nodes, and the one copy of
// the document. Plain C++, no toolkit. Node texts are byte strings, stored and
// returned exactly as given.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

class TTreeNode;
class TTreeNodes;

// Every node's text lies in storage that may be read this many bytes from
// the text's first byte, also past a shorter text's end (the bytes there are
// not the text's): the writer moves a short text in one copy of fixed size,
// without the branches on its length. The text blocks of the outline have
// that many bytes of slack after their end, and empty texts point here.
inline constexpr std::size_t kTextReadAhead = 64;
inline constexpr char kEmptyText[kTextReadAhead] = {};

// --- Errors -----------------------------------------------------------------

// Base of the outline's errors; what() is the message exactly as shown.
class EOutlineError : public std::exception {
 public:
  explicit EOutlineError(std::string message) : m_message(std::move(message)) {}
  const char* what() const noexcept override { return m_message.c_str(); }
  const std::string& Message() const noexcept { return m_message; }

 private:
  std::string m_message;
};

// "Invalid index" (GetNodeFromIndex out of range).
class ETreeViewError : public EOutlineError {
 public:
  using EOutlineError::EOutlineError;
};

// "Unable to insert an item" (the store cannot take another node).
class EOutOfResources : public EOutlineError {
 public:
  using EOutlineError::EOutlineError;
};

// --- Change notifications ---------------------------------------------------

// Follows every change of an outline without rescanning it. Positions are
// indexes among the siblings; a null parent means the list of roots.
// "AboutTo" calls come before the outline changes, the others after. The
// visible rows (TTreeNodes::VisibleCount, GetVisibleNode, VisibleRowOf and
// TTreeNode::VisibleRows) follow the same line: during an "AboutTo" call
// they answer for the outline as it was, so that a view can work out the
// rows a removal or a move will take; from the matching call after the
// change on, for the outline as it is. The one exception is inside a branch
// change (Expand(true) / Collapse(true)): the rows are counted once all the
// branch's flags are set, so between BranchAboutToChange and BranchChanged
// the per-node expanded calls see flags and rows out of step; the rows are
// the old ones at BranchAboutToChange and the new ones at BranchChanged.
// While the outline is frozen (BeginUpdate above zero) structural calls still
// arrive; a view may ignore them and rebuild once at UpdateEnded.
// An add that fails (EOutOfResources) sends nothing. Deleting or clearing
// away the selected node first sends SelectionChanged(node, nullptr), while
// the node still exists. After a clear nothing is selected; after a delete
// the deleted node's next sibling, else its previous sibling, else its
// parent is selected (a SelectionChanged after NodeRemoved).
class TTreeObserver {
 public:
  virtual ~TTreeObserver() = default;

  virtual void NodeAboutToBeInserted(TTreeNode* parent, int index) = 0;
  virtual void NodeInserted(TTreeNode* node) = 0;
  // node is still in place; it goes with its whole subtree.
  virtual void NodeAboutToBeRemoved(TTreeNode* node) = 0;
  virtual void NodeRemoved(TTreeNode* parent, int index) = 0;
  // newIndex is the position among newParent's children before the move,
  // counting node itself where it is one of them (as QAbstractItemModel's
  // beginMoveRows expects its destination row). A move that leaves the node
  // where it was sends no move calls, only the ExpandedChanged calls of the
  // nodes it collapses or expands.
  virtual void NodeAboutToBeMoved(TTreeNode* node, TTreeNode* newParent, int newIndex) = 0;
  virtual void NodeMoved(TTreeNode* node) = 0;
  virtual void TextChanged(TTreeNode* node) = 0;
  // Before a node's expanded flag flips; sent only when it will flip, and
  // ExpandedChanged follows.
  virtual void ExpandedAboutToChange(TTreeNode* /*node*/) {}
  virtual void ExpandedChanged(TTreeNode* node) = 0;
  // Around Expand(true) / Collapse(true) of top's branch, sent only when at
  // least one flag in it will change. The per-node expanded calls come in
  // between; a view may ignore them and rebuild top's rows once at
  // BranchChanged.
  virtual void BranchAboutToChange(TTreeNode* /*top*/) {}
  virtual void BranchChanged(TTreeNode* /*top*/) {}
  // Whether the observer wants those per-node expanded calls, asked once a
  // branch change. When none does, they are not sent, and a branch of
  // millions of nodes costs one walk over it, not two calls a node.
  virtual bool FollowsBranchNodes() const { return true; }
  virtual void SelectionChanged(TTreeNode* previous, TTreeNode* current) = 0;
  virtual void AboutToBeCleared() = 0;
  virtual void Cleared() = 0;
  // The outermost BeginUpdate / EndUpdate.
  virtual void UpdateBegun() = 0;
  virtual void UpdateEnded() = 0;
};

// --- Nodes ------------------------------------------------------------------

// The attach modes of MoveTo, with their stored values.
enum class TNodeAttachMode : int { naAdd = 0, naAddChild = 2, naInsert = 4 };

class TTreeNode {
 public:
  TTreeNode(const TTreeNode&) = delete;
  TTreeNode& operator=(const TTreeNode&) = delete;

  std::string_view Text() const noexcept { return {m_text, m_textLength}; }
  // The text's first byte, 0 for an empty text: kept in the node, so that a
  // search over many rows reads no text storage for most of them.
  unsigned char FirstByte() const noexcept { return m_firstByte; }
  void SetText(std::string_view text);

  // The outline the node belongs to, found through its ancestors: O(level).
  TTreeNodes* Owner() const noexcept;
  TTreeNode* GetParent() const noexcept;  // none for a root
  TTreeNode* getPrevSibling() const noexcept;
  TTreeNode* getNextSibling() const noexcept;
  TTreeNode* GetNext() const noexcept;  // pre-order successor
  TTreeNode* GetPrev() const noexcept;  // pre-order predecessor
  int GetLevel() const noexcept;        // number of ancestors
  int GetCount() const noexcept { return static_cast<int>(m_childCount); }
  TTreeNode* GetItem(int index) const;  // 0 <= index < GetCount()
  bool GetChildren() const noexcept { return m_childCount != 0; }
  bool GetExpanded() const noexcept { return m_expanded; }
  bool GetSelected() const noexcept { return m_selected; }
  // Position among the siblings, O(1).
  int Index() const noexcept { return static_cast<int>(m_index); }
  bool HasAsParent(const TTreeNode* ancestor) const noexcept;  // ancestor lies above this node
  // The rows the node and its subtree take in the list of visible rows while
  // the node itself is visible: itself, and the rows of its children when it
  // shows them (is expanded and has children). O(1).
  int VisibleRows() const noexcept { return static_cast<int>(m_visibleRows); }
  // The rows the children take below the node while it shows them, whether
  // it does now or not: what an expand of the node adds. O(log(children)).
  int ChildrenRows() const noexcept;

  void Expand(bool recurse);
  void Collapse(bool recurse);
  void SetSelected(bool selected);
  void Delete();
  void MoveTo(TTreeNode* destination, TNodeAttachMode mode);

  int ImageIndex() const noexcept { return m_imageIndex; }
  int SelectedIndex() const noexcept { return m_selectedIndex; }
  void SetImageIndex(int value) noexcept { m_imageIndex = static_cast<std::int16_t>(value); }
  void SetSelectedIndex(int value) noexcept { m_selectedIndex = static_cast<std::int16_t>(value); }

 private:
  friend class TTreeNodes;
  friend class TTreeRoot;
  TTreeNode() = default;

  // Room for the children: none, or a power of two slots.
  std::uint32_t ChildCapacity() const noexcept {
    return m_capacityClass ? std::uint32_t{1} << (m_capacityClass - 1) : 0;
  }
  // Whether the node's children take rows below it.
  bool ShowsChildren() const noexcept { return m_expanded && m_childCount != 0; }

  // A node takes 48 bytes: a million of them are a normal outline. The
  // outline is not kept in each node; the hidden root at the top knows it.
  TTreeNode* m_parent = nullptr;     // the outline's hidden root for a root node
  TTreeNode** m_children = nullptr;  // m_childCount used of ChildCapacity()
  const char* m_text = kEmptyText;
  std::uint32_t m_childCount = 0;
  std::uint32_t m_index = 0;  // position in m_parent's children
  std::uint32_t m_textLength = 0;
  std::uint32_t m_visibleRows = 1;  // VisibleRows()
  std::int16_t m_imageIndex = 0;
  std::int16_t m_selectedIndex = 0;
  std::uint8_t m_capacityClass = 0;  // 0 for no children array, else log2 of its size plus 1
  bool m_expanded = false;
  bool m_selected = false;       // the outline's selection is this node
  std::uint8_t m_firstByte = 0;  // FirstByte(), in what was the node's padding
};

// --- The outline ------------------------------------------------------------

class TTreeNodes {
 public:
  TTreeNodes();
  ~TTreeNodes();
  TTreeNodes(const TTreeNodes&) = delete;
  TTreeNodes& operator=(const TTreeNodes&) = delete;

  int GetCount() const noexcept { return m_count; }
  TTreeNode* GetNodeFromIndex(int index);
  TTreeNode* GetFirstNode() const noexcept;  // the first root, or none
  int RootCount() const noexcept;
  TTreeNode* Root(int index) const;  // 0 <= index < RootCount()

  TTreeNode* Add(TTreeNode* sibling, std::string_view text);
  TTreeNode* AddChild(TTreeNode* parent, std::string_view text);
  void Clear();

  void BeginUpdate();
  void EndUpdate();
  bool IsUpdating() const noexcept { return m_updateCount > 0; }

  TTreeNode* GetSelection() const noexcept { return m_selected; }

  // The outline as a tree view lists it: a node is visible when all its
  // ancestors are expanded, and the visible nodes are rows in pre-order.
  // The counts are kept up to date through every change, so none of these
  // walks the outline.
  int VisibleCount() const noexcept;  // O(1)
  // The node on the given row, or none outside 0 .. VisibleCount() - 1.
  // O(depth · log(siblings)).
  TTreeNode* GetVisibleNode(int row) const noexcept;
  // The node's row, or -1 when an ancestor of it is collapsed or node is
  // null. O(depth · log(siblings)).
  int VisibleRowOf(const TTreeNode* node) const noexcept;
  // The first node, in row order from the visible node from on and round
  // from the last row to the first, for which match(node) is true; none
  // when it is true for no row's node (or from is null). Each row's node
  // is asked at most once, from itself on. The walk goes along the child
  // lists, so that the next sibling is found without reading the node
  // before it: O(rows), at memory speed rather than one pointer after
  // another. In an outline of kParallelSearchRows rows or more, stretches
  // of rows are searched by several threads at once while this one waits
  // (match must then bear calls from several threads; the outline does not
  // change meanwhile); the node found is the same.
  template <class Match>
  TTreeNode* FindVisible(TTreeNode* from, Match&& match) const;
  static constexpr int kParallelSearchRows = 1 << 18;

  // Calls visit(level, text) for every node in pre-order, roots at level 0.
  template <class F>
  void ForEachInPreOrder(F&& visit) const;

  void AddObserver(TTreeObserver* observer);
  void RemoveObserver(TTreeObserver* observer);

  // Text storage that lives as long as the outline's nodes (until Clear):
  // the loader hands the whole file over and lets the nodes point into it.
  // The block holds kTextReadAhead readable bytes after the last text in it.
  void AdoptTextBlock(std::unique_ptr<char[]> block);
  // AddChild for text that already lies in storage owned by this outline
  // (each byte of it given to one node only: SetText may reuse it in place).
  TTreeNode* AddChildAdopted(TTreeNode* parent, std::string_view ownedText);
  // Copies every node's text into fresh text storage of the outline's own,
  // packed tight, and frees the blocks the texts lay in before (adopted
  // ones too). For a loaded file whose bytes are mostly not texts. The texts
  // stay the same; if memory runs short on the way, every block is kept.
  void CompactTexts() noexcept;

  // The most nodes the outline will hold; an add beyond it fails with
  // EOutOfResources. Lowered by tests to reach that failure.
  void SetNodeLimit(int limit) noexcept { m_nodeLimit = limit; }

 private:
  friend class TTreeNode;
  struct Storage;

  TTreeNode* Append(TTreeNode* parent, std::string_view text, bool adopted);
  void InvalidateCache() noexcept {
    m_cacheNode = nullptr;
    m_cacheIndex = -1;
  }
  TTreeNode* PublicParent(TTreeNode* node) const noexcept {
    return node == m_root ? nullptr : node;
  }
  const char* CopyText(std::string_view text);
  void ReserveChild(TTreeNode* parent);
  void GrowChildren(TTreeNode* parent);
  void RemoveFromSiblings(TTreeNode* node) noexcept;
  void InsertIntoSiblings(TTreeNode* node, TTreeNode* parent, std::uint32_t index) noexcept;
  void MoveAmongSiblings(TTreeNode* node, std::uint32_t index) noexcept;
  // Returns the number of nodes given back.
  int ReleaseSubtree(TTreeNode* top) noexcept;
  // Nodes without children keep their flag: it takes effect when they get
  // children again.
  void SetExpanded(TTreeNode* node, bool expanded);
  // Clears the flag, also on a node without children.
  void ClearExpanded(TTreeNode* node);
  void SetSelection(TTreeNode* node);
  void SetBranchExpanded(TTreeNode* top, bool expanded);
  // Calls visit(node) on top and each node of its subtree that has
  // children, in pre-order, until visit returns false.
  // The walk keeps the place in the current sibling list at hand, so that
  // it reads each node once and climbs only where a list ends.
  template <class F>
  static void ForEachParentInBranch(TTreeNode* top, F&& visit);
  // The walks of a branch change, with or without the per-node calls.
  template <bool kNodeCalls>
  void ExpandBranch(TTreeNode* top);
  template <bool kNodeCalls>
  void CollapseBranch(TTreeNode* top);

  // Of count rows from node's on, going round from the last row to the
  // first: the number of rows before the first whose node match takes, or
  // -1 when none does or when (checked now and then) found, the lowest
  // such number another stretch has had, is no more than base plus that.
  template <class Match>
  std::int64_t FirstMatchInRows(TTreeNode* node, std::int64_t count, std::int64_t base,
                                const std::atomic<std::int64_t>& found, Match& match) const;

  // The visible-row counts. A node's m_visibleRows is 1 plus, while it shows
  // its children, their rows. A parent with a wide children array also keeps
  // a Fenwick tree over its children's rows behind the array (see
  // NodeStorage.h), so that sums over a prefix of its children and the
  // search for a row cost log(children); shorter lists are summed directly.
  static std::uint32_t RowsBefore(const TTreeNode* parent, std::uint32_t index) noexcept;
  static std::uint32_t ChildRows(const TTreeNode* parent) noexcept;
  // The Fenwick tree of parent, after its children from index on changed
  // places or rows; amortized O(1) a child plus O(log(children)).
  static void RecountFrom(TTreeNode* parent, std::uint32_t index) noexcept;
  // node's rows changed by delta (modulo 2^32): its parent and the ancestors
  // that show it follow.
  static void PassRowsUp(TTreeNode* node, std::uint32_t delta) noexcept;
  template <class F>
  void Notify(F&& call);

  std::unique_ptr<Storage> m_storage;
  TTreeNode* m_root = nullptr;  // hidden parent of the roots
  TTreeNode* m_selected = nullptr;
  TTreeNode* m_cacheNode = nullptr;
  int m_cacheIndex = -1;
  int m_count = 0;
  int m_updateCount = 0;
  int m_nodeLimit = 0x7ffffffe;
  std::vector<TTreeObserver*> m_observers;
};

// --- Inline node accessors --------------------------------------------------

// The hidden root is the only node without a parent of its own.
inline TTreeNode* TTreeNode::GetParent() const noexcept {
  return m_parent->m_parent ? m_parent : nullptr;
}

inline TTreeNode* TTreeNode::getPrevSibling() const noexcept {
  return m_index > 0 ? m_parent->m_children[m_index - 1] : nullptr;
}

inline TTreeNode* TTreeNode::getNextSibling() const noexcept {
  return m_index + 1 < m_parent->m_childCount ? m_parent->m_children[m_index + 1] : nullptr;
}

inline TTreeNode* TTreeNode::GetItem(int index) const {
  if (index < 0 || static_cast<std::uint32_t>(index) >= m_childCount)
    throw std::out_of_range("TTreeNode::GetItem");
  return m_children[index];
}

// The members themselves, not the checked accessors: the writer's walk
// over every node is most of a save.
template <class F>
void TTreeNodes::ForEachInPreOrder(F&& visit) const {
  std::size_t level = 0;
  const TTreeNode* node = m_root->m_childCount ? m_root->m_children[0] : nullptr;
  while (node) {
    visit(level, node->Text());
    if (node->m_childCount) {
      node = node->m_children[0];
      ++level;
      continue;
    }
    // Up to the first ancestor (or the node itself) with a next sibling.
    for (;;) {
      const TTreeNode* parent = node->m_parent;
      if (node->m_index + 1 < parent->m_childCount) {
        node = parent->m_children[node->m_index + 1];
        break;
      }
      if (parent == m_root) {
        node = nullptr;
        break;
      }
      node = parent;
      --level;
    }
  }
}

// The view asks for the roots constantly.
inline int TTreeNodes::RootCount() const noexcept { return static_cast<int>(m_root->m_childCount); }

inline TTreeNode* TTreeNodes::Root(int index) const { return m_root->GetItem(index); }

template <class Match>
std::int64_t TTreeNodes::FirstMatchInRows(TTreeNode* node, std::int64_t count, std::int64_t base,
                                          const std::atomic<std::int64_t>& found,
                                          Match& match) const {
  TTreeNode* parent = node->m_parent;
  std::uint32_t index = node->m_index;
  std::int64_t done = 0;
  for (;;) {
    while (index < parent->m_childCount) {
      if (done == count) return -1;
      if (done % 4096 == 0 && base + done >= found.load(std::memory_order_relaxed)) return -1;
      TTreeNode* row = parent->m_children[index];
      if (match(static_cast<const TTreeNode*>(row))) return done;
      ++done;
      if (row->ShowsChildren()) {
        parent = row;
        index = 0;
      } else {
        ++index;
      }
    }
    if (parent == m_root) {
      index = 0;  // round to the first row
    } else {
      index = parent->m_index + 1;
      parent = parent->m_parent;
    }
  }
}

template <class Match>
TTreeNode* TTreeNodes::FindVisible(TTreeNode* from, Match&& match) const {
  if (from == nullptr) return nullptr;
  const int rows = VisibleCount();
  const int start = rows >= kParallelSearchRows ? VisibleRowOf(from) : -1;
  if (start >= 0) {
    // Rows are searched in stretches, in the order of the search, the
    // threads taking the next stretch as they are done; a match ends the
    // stretches after it, and the first match in order is the one found.
    const int threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    const std::int64_t stretches = 4 * threads;
    const std::int64_t length = (rows + stretches - 1) / stretches;
    std::atomic<std::int64_t> next{0};
    std::atomic<std::int64_t> found{rows};
    auto search = [&] {
      for (;;) {
        const std::int64_t base = length * next.fetch_add(1);
        if (base >= rows || base >= found.load()) return;
        TTreeNode* first = GetVisibleNode(static_cast<int>((start + base) % rows));
        const std::int64_t at =
            FirstMatchInRows(first, std::min(length, rows - base), base, found, match);
        if (at < 0) continue;
        std::int64_t lowest = found.load();
        while (base + at < lowest && !found.compare_exchange_weak(lowest, base + at)) {
        }
        return;
      }
    };
    std::vector<std::thread> helpers;
    try {
      for (int i = 1; i < threads; ++i) helpers.emplace_back(search);
    } catch (const std::system_error&) {
      // No more threads to be had: the ones there are share the work.
    }
    search();
    for (std::thread& helper : helpers) helper.join();
    const std::int64_t at = found.load();
    return at < rows ? GetVisibleNode(static_cast<int>((start + at) % rows)) : nullptr;
  }
  TTreeNode* parent = from->m_parent;  // the hidden root for a root
  std::uint32_t index = from->m_index;
  bool wrapped = false;  // gone round from the last row to the first
  for (;;) {
    while (index < parent->m_childCount) {
      TTreeNode* node = parent->m_children[index];
      if (wrapped && node == from) return nullptr;
      if (match(static_cast<const TTreeNode*>(node))) return node;
      if (node->ShowsChildren()) {
        parent = node;
        index = 0;
      } else {
        ++index;
      }
    }
    if (parent == m_root) {
      if (wrapped) return nullptr;
      wrapped = true;
      index = 0;
    } else {
      index = parent->m_index + 1;
      parent = parent->m_parent;
    }
  }
}
