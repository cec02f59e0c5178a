#include "outline/TreeNodes.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

#include "outline/NodeStorage.h"

namespace {

const char kInvalidIndex[] = "Invalid index";
const char kUnableToInsert[] = "Unable to insert an item";

}  // namespace

// --- Walks ------------------------------------------------------------------

namespace {

// The pre-order successor of node inside top's subtree, or none past its end.
TTreeNode* NextInSubtree(TTreeNode* node, const TTreeNode* top) noexcept {
  if (node->GetCount() > 0) return node->GetItem(0);
  while (node != top) {
    if (TTreeNode* sibling = node->getNextSibling()) return sibling;
    node = node->GetParent();
  }
  return nullptr;
}

}  // namespace

// The climbs below stop at the hidden root, the only node without a parent.

TTreeNodes* TTreeNode::Owner() const noexcept {
  const TTreeNode* node = this;
  while (node->m_parent) node = node->m_parent;
  return static_cast<const TTreeRoot*>(node)->owner;
}

TTreeNode* TTreeNode::GetNext() const noexcept {
  if (m_childCount > 0) return m_children[0];
  for (const TTreeNode* node = this; const TTreeNode* parent = node->m_parent; node = parent) {
    if (node->m_index + 1 < parent->m_childCount) return parent->m_children[node->m_index + 1];
  }
  return nullptr;
}

TTreeNode* TTreeNode::GetPrev() const noexcept {
  if (m_index == 0) return GetParent();
  TTreeNode* node = m_parent->m_children[m_index - 1];
  while (node->m_childCount > 0) node = node->m_children[node->m_childCount - 1];
  return node;
}

int TTreeNode::GetLevel() const noexcept {
  int level = 0;
  for (const TTreeNode* node = m_parent; node->m_parent; node = node->m_parent) ++level;
  return level;
}

bool TTreeNode::HasAsParent(const TTreeNode* ancestor) const noexcept {
  if (!ancestor) return false;
  for (const TTreeNode* node = m_parent; node->m_parent; node = node->m_parent)
    if (node == ancestor) return true;
  return false;
}

// --- Node operations --------------------------------------------------------

void TTreeNode::SetText(std::string_view text) {
  TTreeNodes& owner = *Owner();
  if (text.size() <= m_textLength) {
    // The old bytes belong to this node alone; memmove copes with a text
    // taken from the node's own text.
    if (!text.empty()) {
      char* own = const_cast<char*>(m_text);
      std::memmove(own, text.data(), text.size());
    } else {
      m_text = kEmptyText;
    }
  } else {
    m_text = owner.CopyText(text);
  }
  m_textLength = static_cast<std::uint32_t>(text.size());
  m_firstByte = text.empty() ? 0 : static_cast<unsigned char>(text.front());
  owner.Notify([this](TTreeObserver* o) { o->TextChanged(this); });
}

void TTreeNode::Expand(bool recurse) {
  TTreeNodes& owner = *Owner();
  if (recurse)
    owner.SetBranchExpanded(this, true);
  else
    owner.SetExpanded(this, true);
}

void TTreeNode::Collapse(bool recurse) {
  TTreeNodes& owner = *Owner();
  if (recurse)
    owner.SetBranchExpanded(this, false);
  else
    owner.SetExpanded(this, false);
}

void TTreeNode::SetSelected(bool selected) {
  // One climb finds the outline and whether an ancestor is closed.
  const TTreeNode* top = m_parent;
  bool hidden = false;
  for (; top->m_parent; top = top->m_parent) hidden = hidden || !top->m_expanded;
  TTreeNodes& owner = *static_cast<const TTreeRoot*>(top)->owner;
  if (!selected) {
    if (m_selected) owner.SetSelection(nullptr);
    return;
  }
  if (hidden)
    for (TTreeNode* node = m_parent; node != owner.m_root; node = node->m_parent)
      owner.SetExpanded(node, true);
  owner.SetSelection(this);
}

void TTreeNode::Delete() {
  TTreeNodes& owner = *Owner();
  owner.InvalidateCache();

  TTreeNode* selected = owner.m_selected;
  const bool holdsSelection = selected && (selected == this || selected->HasAsParent(this));
  // The selection goes to the node that takes this one's place: the next
  // sibling, else the previous one, else the parent; so several nodes can be
  // deleted in a row from the keyboard.
  TTreeNode* heir = nullptr;
  if (holdsSelection) {
    heir = getNextSibling();
    if (heir == nullptr) heir = getPrevSibling();
    if (heir == nullptr) heir = GetParent();
    owner.SetSelection(nullptr);
  }

  owner.Notify([this](TTreeObserver* o) { o->NodeAboutToBeRemoved(this); });
  TTreeNode* parent = owner.PublicParent(m_parent);
  const int index = static_cast<int>(m_index);
  owner.RemoveFromSiblings(this);
  owner.m_count -= owner.ReleaseSubtree(this);  // this node is gone from here on
  owner.Notify([parent, index](TTreeObserver* o) { o->NodeRemoved(parent, index); });
  if (heir != nullptr) heir->SetSelected(true);
}

namespace {

// Whether node lies strictly below top. Climbs from node and walks top's
// subtree in step, so the cost is bounded by the smaller of the two.
bool LiesBelow(TTreeNode* node, TTreeNode* top) noexcept {
  TTreeNode* up = node->GetParent();
  TTreeNode* walk = top;
  for (;;) {
    if (up == top) return true;
    if (!up) return false;
    up = up->GetParent();
    walk = NextInSubtree(walk, top);
    if (!walk) return false;
    if (walk == node) return true;
  }
}

}  // namespace

void TTreeNode::MoveTo(TTreeNode* destination, TNodeAttachMode mode) {
  TTreeNodes& owner = *Owner();
  owner.InvalidateCache();

  if (destination && destination != this && LiesBelow(destination, this)) return;
  if (mode == TNodeAttachMode::naInsert && !destination)
    throw std::invalid_argument("TTreeNode::MoveTo: insert needs a destination");

  TTreeNode* parent = mode == TNodeAttachMode::naAddChild
                          ? (destination ? destination : owner.m_root)
                          : (destination ? destination->m_parent : owner.m_root);
  TTreeNode* after = mode == TNodeAttachMode::naInsert ? destination->getPrevSibling() : nullptr;
  const TTreeNode* fixing = mode == TNodeAttachMode::naInsert ? after : destination;

  if (fixing != this) {
    if (parent != m_parent) owner.ReserveChild(parent);

    TTreeNode* oldParent = m_parent;
    const std::uint32_t oldIndex = m_index;
    if (oldParent != owner.m_root && oldParent->m_childCount == 1)
      owner.SetExpanded(oldParent, false);

    // The place among the new siblings once this node has left its own.
    std::uint32_t newIndex;
    if (mode == TNodeAttachMode::naInsert) {
      newIndex = after ? after->m_index + 1 : 0;
      if (after && parent == oldParent && after->m_index > oldIndex) --newIndex;
    } else {
      newIndex = parent->m_childCount - (parent == oldParent ? 1 : 0);
    }

    if (parent != oldParent || newIndex != oldIndex) {
      const int row =
          static_cast<int>(parent == oldParent && newIndex > oldIndex ? newIndex + 1 : newIndex);
      TTreeNode* publicParent = owner.PublicParent(parent);
      owner.Notify([this, publicParent, row](TTreeObserver* o) {
        o->NodeAboutToBeMoved(this, publicParent, row);
      });
      if (parent == oldParent) {
        owner.MoveAmongSiblings(this, newIndex);
      } else {
        owner.RemoveFromSiblings(this);
        owner.InsertIntoSiblings(this, parent, newIndex);
      }
      owner.Notify([this](TTreeObserver* o) { o->NodeMoved(this); });
    }

    // The moved nodes come out collapsed, also those whose flag outlived
    // their last child. In pre-order, so that each node's rows change while
    // its parent is collapsed already and the change stops there.
    for (TTreeNode* node = this; node; node = NextInSubtree(node, this)) owner.ClearExpanded(node);
  }

  if (m_parent != owner.m_root) owner.SetExpanded(m_parent, true);
}

// --- Visible rows -----------------------------------------------------------

std::uint32_t TTreeNodes::RowsBefore(const TTreeNode* parent, std::uint32_t index) noexcept {
  const std::uint32_t capacity = parent->ChildCapacity();
  std::uint32_t rows = 0;
  if (capacity < Storage::kCountedCapacity) {
    for (std::uint32_t i = 0; i < index; ++i) rows += parent->m_children[i]->m_visibleRows;
    return rows;
  }
  const std::uint32_t* tree = Storage::RowTree(parent->m_children, capacity);
  for (std::uint32_t k = index; k > 0; k &= k - 1) rows += tree[k - 1];
  return rows;
}

std::uint32_t TTreeNodes::ChildRows(const TTreeNode* parent) noexcept {
  return RowsBefore(parent, parent->m_childCount);
}

int TTreeNode::ChildrenRows() const noexcept {
  return static_cast<int>(TTreeNodes::ChildRows(this));
}

namespace {

// Entry k - 1 of a row tree: the rows of child k - 1 plus the entries below
// it that it covers, which must be set already.
std::uint32_t RowTreeEntry(const std::uint32_t* tree, std::uint32_t k,
                           std::uint32_t rows) noexcept {
  const std::uint32_t span = k & (0u - k);
  for (std::uint32_t step = 1; step < span; step <<= 1) rows += tree[k - step - 1];
  return rows;
}

}  // namespace

// The entries below index are unchanged; each one after is recounted after
// those it covers.
void TTreeNodes::RecountFrom(TTreeNode* parent, std::uint32_t index) noexcept {
  const std::uint32_t capacity = parent->ChildCapacity();
  if (capacity < Storage::kCountedCapacity) return;
  std::uint32_t* tree = Storage::RowTree(parent->m_children, capacity);
  for (std::uint32_t k = index + 1; k <= parent->m_childCount; ++k)
    tree[k - 1] = RowTreeEntry(tree, k, parent->m_children[k - 1]->m_visibleRows);
}

void TTreeNodes::PassRowsUp(TTreeNode* node, std::uint32_t delta) noexcept {
  for (TTreeNode* parent = node->m_parent; parent; node = parent, parent = parent->m_parent) {
    const std::uint32_t capacity = parent->ChildCapacity();
    if (capacity >= Storage::kCountedCapacity) {
      std::uint32_t* tree = Storage::RowTree(parent->m_children, capacity);
      for (std::uint32_t k = node->m_index + 1; k <= parent->m_childCount; k += k & (0u - k))
        tree[k - 1] += delta;
    }
    if (!parent->ShowsChildren()) return;
    parent->m_visibleRows += delta;
  }
}

int TTreeNodes::VisibleCount() const noexcept {
  return static_cast<int>(m_root->m_visibleRows - 1);
}

TTreeNode* TTreeNodes::GetVisibleNode(int row) const noexcept {
  if (row < 0 || row >= VisibleCount()) return nullptr;
  // rest stays below the rows of parent's children: it is a row among them.
  std::uint32_t rest = static_cast<std::uint32_t>(row);
  const TTreeNode* parent = m_root;
  for (;;) {
    const std::uint32_t count = parent->m_childCount;
    const std::uint32_t capacity = parent->ChildCapacity();
    TTreeNode* const* children = parent->m_children;
    std::uint32_t index = 0;
    if (capacity < Storage::kCountedCapacity) {
      while (rest >= children[index]->m_visibleRows) rest -= children[index++]->m_visibleRows;
    } else {
      // The last prefix of the children whose rows do not pass rest.
      const std::uint32_t* tree = Storage::RowTree(children, capacity);
      for (std::uint32_t step = std::bit_floor(count); step > 0; step >>= 1) {
        if (index + step <= count && tree[index + step - 1] <= rest) {
          index += step;
          rest -= tree[index - 1];
        }
      }
    }
    TTreeNode* node = children[index];
    if (rest == 0) return node;
    --rest;
    parent = node;
  }
}

int TTreeNodes::VisibleRowOf(const TTreeNode* node) const noexcept {
  if (!node) return -1;
  std::uint32_t row = 0;
  for (const TTreeNode* parent = node->m_parent; parent; node = parent, parent = parent->m_parent) {
    if (parent != m_root) {
      if (!parent->m_expanded) return -1;
      ++row;
    }
    row += RowsBefore(parent, node->m_index);
  }
  return static_cast<int>(row);
}

// --- The outline ------------------------------------------------------------

TTreeNodes::TTreeNodes() : m_storage(std::make_unique<Storage>(this)), m_root(&m_storage->root) {}

TTreeNodes::~TTreeNodes() = default;

template <class F>
void TTreeNodes::Notify(F&& call) {
  for (std::size_t i = 0; i < m_observers.size(); ++i) call(m_observers[i]);
}

TTreeNode* TTreeNodes::GetNodeFromIndex(int index) {
  if (index < 0 || index >= m_count) throw ETreeViewError(kInvalidIndex);
  TTreeNode* node;
  if (m_cacheNode && m_cacheIndex - 1 <= index && index <= m_cacheIndex + 1) {
    node = index == m_cacheIndex  ? m_cacheNode
           : index < m_cacheIndex ? m_cacheNode->GetPrev()
                                  : m_cacheNode->GetNext();
  } else {
    node = GetFirstNode();
    for (int i = 0; i < index && node; ++i) node = node->GetNext();
  }
  if (!node) throw ETreeViewError(kInvalidIndex);
  m_cacheNode = node;
  m_cacheIndex = index;
  return node;
}

TTreeNode* TTreeNodes::GetFirstNode() const noexcept {
  return m_root->m_childCount > 0 ? m_root->m_children[0] : nullptr;
}

TTreeNode* TTreeNodes::Add(TTreeNode* sibling, std::string_view text) {
  return Append(sibling ? sibling->m_parent : m_root, text, false);
}

TTreeNode* TTreeNodes::AddChild(TTreeNode* parent, std::string_view text) {
  return Append(parent ? parent : m_root, text, false);
}

TTreeNode* TTreeNodes::AddChildAdopted(TTreeNode* parent, std::string_view ownedText) {
  return Append(parent ? parent : m_root, ownedText, true);
}

void TTreeNodes::AdoptTextBlock(std::unique_ptr<char[]> block) {
  try {
    m_storage->textBlocks.push_back(std::move(block));
  } catch (const std::bad_alloc&) {
    throw EOutOfResources(kUnableToInsert);
  }
}

const char* TTreeNodes::CopyText(std::string_view text) {
  if (text.empty()) return kEmptyText;
  if (text.size() > std::numeric_limits<std::uint32_t>::max())
    throw EOutOfResources(kUnableToInsert);
  try {
    char* copy = m_storage->AllocateText(text.size());
    std::memcpy(copy, text.data(), text.size());
    return copy;
  } catch (const std::bad_alloc&) {
    throw EOutOfResources(kUnableToInsert);
  }
}

void TTreeNodes::CompactTexts() noexcept {
  Storage& storage = *m_storage;
  // The new copies go to new blocks after the old ones, which then go.
  const std::size_t oldBlocks = storage.textBlocks.size();
  storage.textLeft = 0;
  try {
    for (TTreeNode* node = GetFirstNode(); node; node = node->GetNext()) {
      if (node->m_textLength == 0) continue;
      char* copy = storage.AllocateText(node->m_textLength);
      std::memcpy(copy, node->m_text, node->m_textLength);
      node->m_text = copy;
    }
  } catch (const std::bad_alloc&) {
    return;  // the nodes copied so far and the others each have their text
  }
  storage.textBlocks.erase(storage.textBlocks.begin(),
                           storage.textBlocks.begin() + static_cast<std::ptrdiff_t>(oldBlocks));
}

// Makes room for one more child of parent without linking anything. Most
// calls find room; they should cost no more than the test.
inline void TTreeNodes::ReserveChild(TTreeNode* parent) {
  if (parent->m_childCount < parent->ChildCapacity()) return;
  GrowChildren(parent);
}

void TTreeNodes::GrowChildren(TTreeNode* parent) {
  const std::uint32_t oldCapacity = parent->ChildCapacity();
  if (oldCapacity > std::numeric_limits<std::uint32_t>::max() / 2)
    throw EOutOfResources(kUnableToInsert);
  const std::uint32_t capacity = oldCapacity ? oldCapacity * 2 : 1;
  TTreeNode** array;
  try {
    array = m_storage->AllocateArray(capacity);
  } catch (const std::bad_alloc&) {
    throw EOutOfResources(kUnableToInsert);
  }
  const std::uint32_t count = parent->m_childCount;
  if (count > 0) std::memcpy(array, parent->m_children, count * sizeof(TTreeNode*));
  const bool counted = oldCapacity >= Storage::kCountedCapacity;
  if (counted)
    std::memcpy(Storage::RowTree(array, capacity),
                Storage::RowTree(parent->m_children, oldCapacity), count * sizeof(std::uint32_t));
  m_storage->ReleaseArray(parent->m_children, oldCapacity);
  parent->m_children = array;
  ++parent->m_capacityClass;
  if (!counted) RecountFrom(parent, 0);
}

TTreeNode* TTreeNodes::Append(TTreeNode* parent, std::string_view text, bool adopted) {
  InvalidateCache();
  if (m_count >= m_nodeLimit) throw EOutOfResources(kUnableToInsert);
  if (adopted && text.size() > std::numeric_limits<std::uint32_t>::max())
    throw EOutOfResources(kUnableToInsert);

  // Everything that can fail comes before the node is linked.
  ReserveChild(parent);
  void* slot;
  try {
    slot = m_storage->AllocateNodeSlot();
  } catch (const std::bad_alloc&) {
    throw EOutOfResources(kUnableToInsert);
  }
  const char* ownText;
  try {
    ownText = adopted ? (text.empty() ? kEmptyText : text.data()) : CopyText(text);
  } catch (...) {
    m_storage->ReleaseNodeSlot(slot);
    throw;
  }

  TTreeNode* node = new (slot) TTreeNode();
  node->m_text = ownText;
  node->m_textLength = static_cast<std::uint32_t>(text.size());
  node->m_firstByte = text.empty() ? 0 : static_cast<unsigned char>(text.front());

  TTreeNode* publicParent = PublicParent(parent);
  const int index = static_cast<int>(parent->m_childCount);
  Notify(
      [publicParent, index](TTreeObserver* o) { o->NodeAboutToBeInserted(publicParent, index); });
  node->m_parent = parent;
  node->m_index = parent->m_childCount;
  parent->m_children[parent->m_childCount++] = node;
  if (parent->ChildCapacity() >= Storage::kCountedCapacity) RecountFrom(parent, node->m_index);
  // A collapsed parent, as every parent of a file being read, ends the
  // climb at once, and so does the hidden root.
  if (parent->ShowsChildren()) {
    ++parent->m_visibleRows;
    if (parent->m_parent) PassRowsUp(parent, 1);
  }
  ++m_count;
  Notify([node](TTreeObserver* o) { o->NodeInserted(node); });
  return node;
}

void TTreeNodes::RemoveFromSiblings(TTreeNode* node) noexcept {
  TTreeNode* parent = node->m_parent;
  const bool shown = parent->ShowsChildren();
  TTreeNode** children = parent->m_children;
  const std::uint32_t count = --parent->m_childCount;
  for (std::uint32_t i = node->m_index; i < count; ++i) {
    children[i] = children[i + 1];
    children[i]->m_index = i;
  }
  if (count == 0) {
    m_storage->ReleaseArray(parent->m_children, parent->ChildCapacity());
    parent->m_children = nullptr;
    parent->m_capacityClass = 0;
  } else {
    RecountFrom(parent, node->m_index);
  }
  if (shown) {
    parent->m_visibleRows -= node->m_visibleRows;
    PassRowsUp(parent, 0u - node->m_visibleRows);
  }
}

// Up or down among its own siblings, a place at a time: only the siblings
// between the old and the new place shift, and the parent's rows stay. A
// move among a million siblings costs the distance moved, not the list.
void TTreeNodes::MoveAmongSiblings(TTreeNode* node, std::uint32_t index) noexcept {
  TTreeNode* parent = node->m_parent;
  TTreeNode** children = parent->m_children;
  const std::uint32_t from = node->m_index;
  if (from < index) {
    for (std::uint32_t i = from; i < index; ++i) {
      children[i] = children[i + 1];
      children[i]->m_index = i;
    }
  } else {
    for (std::uint32_t i = from; i > index; --i) {
      children[i] = children[i - 1];
      children[i]->m_index = i;
    }
  }
  children[index] = node;
  node->m_index = index;

  const std::uint32_t capacity = parent->ChildCapacity();
  if (capacity < Storage::kCountedCapacity) return;
  const std::uint32_t low = std::min(from, index);
  const std::uint32_t high = std::max(from, index);
  const std::uint32_t count = parent->m_childCount;
  // Each place between low and high changed its child: the row tree takes
  // the difference at each, or is recounted from low when that is cheaper.
  if (std::uint64_t{high - low + 1} * std::bit_width(count) >= count - low) {
    RecountFrom(parent, low);
    return;
  }
  std::uint32_t* tree = Storage::RowTree(children, capacity);
  for (std::uint32_t i = low; i <= high; ++i) {
    // The child that was at i before the move.
    const TTreeNode* was = i == from ? node : children[from < index ? i - 1 : i + 1];
    const std::uint32_t delta = children[i]->m_visibleRows - was->m_visibleRows;
    if (delta == 0) continue;
    for (std::uint32_t k = i + 1; k <= count; k += k & (0u - k)) tree[k - 1] += delta;
  }
}

// The caller has reserved room in parent's children.
void TTreeNodes::InsertIntoSiblings(TTreeNode* node, TTreeNode* parent,
                                    std::uint32_t index) noexcept {
  TTreeNode** children = parent->m_children;
  for (std::uint32_t i = parent->m_childCount; i > index; --i) {
    children[i] = children[i - 1];
    children[i]->m_index = i;
  }
  children[index] = node;
  node->m_index = index;
  node->m_parent = parent;
  ++parent->m_childCount;
  RecountFrom(parent, index);
  if (parent->ShowsChildren()) {
    parent->m_visibleRows += node->m_visibleRows;
    PassRowsUp(parent, node->m_visibleRows);
  }
}

// Gives back the slots and arrays of top and its subtree, children before
// their parent, without recursion. top must be unlinked already. The place
// in the current sibling list is kept at hand, as in ForEachParentInBranch;
// what a node's slot holds is read before the slot goes.
int TTreeNodes::ReleaseSubtree(TTreeNode* top) noexcept {
  Storage& storage = *m_storage;
  int released = 0;
  auto release = [&storage, &released](TTreeNode* node) {
    storage.ReleaseArray(node->m_children, node->ChildCapacity());
    storage.ReleaseNodeSlot(node);
    ++released;
  };
  TTreeNode* node = top;
  TTreeNode* parent = nullptr;
  TTreeNode* const* siblings = nullptr;
  std::uint32_t count = 0;
  std::uint32_t index = 0;
  for (;;) {
    if (node->m_childCount != 0) {
      parent = node;
      siblings = node->m_children;
      count = node->m_childCount;
      index = 0;
      node = siblings[0];
      continue;
    }
    if (node == top) {
      release(node);
      return released;
    }
    release(node);
    while (++index == count) {
      // parent's children are all gone: parent goes next.
      node = parent;
      if (node == top) {
        release(node);
        return released;
      }
      parent = node->m_parent;
      index = node->m_index;
      release(node);
      siblings = parent->m_children;
      count = parent->m_childCount;
    }
    node = siblings[index];
  }
}

void TTreeNodes::Clear() {
  InvalidateCache();
  SetSelection(nullptr);
  Notify([](TTreeObserver* o) { o->AboutToBeCleared(); });
  m_storage->Reset();
  m_root->m_children = nullptr;
  m_root->m_childCount = 0;
  m_root->m_capacityClass = 0;
  m_root->m_visibleRows = 1;
  m_count = 0;
  Notify([](TTreeObserver* o) { o->Cleared(); });
}

void TTreeNodes::SetExpanded(TTreeNode* node, bool expanded) {
  if (node->m_childCount == 0 || node->m_expanded == expanded) return;
  Notify([node](TTreeObserver* o) { o->ExpandedAboutToChange(node); });
  node->m_expanded = expanded;
  const std::uint32_t children = ChildRows(node);
  const std::uint32_t delta = expanded ? children : 0u - children;
  node->m_visibleRows += delta;
  PassRowsUp(node, delta);
  Notify([node](TTreeObserver* o) { o->ExpandedChanged(node); });
}

void TTreeNodes::ClearExpanded(TTreeNode* node) {
  if (!node->m_expanded) return;
  Notify([node](TTreeObserver* o) { o->ExpandedAboutToChange(node); });
  if (node->m_childCount == 0) {
    node->m_expanded = false;
  } else {
    node->m_expanded = false;
    const std::uint32_t delta = 0u - ChildRows(node);
    node->m_visibleRows += delta;
    PassRowsUp(node, delta);
  }
  Notify([node](TTreeObserver* o) { o->ExpandedChanged(node); });
}

template <class F>
void TTreeNodes::ForEachParentInBranch(TTreeNode* top, F&& visit) {
  if (top->m_childCount == 0) return;
  TTreeNode* node = top;
  TTreeNode* parent = nullptr;
  TTreeNode* const* siblings = nullptr;
  std::uint32_t count = 0;
  std::uint32_t index = 0;
  for (;;) {
    if (node->m_childCount != 0) {
      if (!visit(node)) return;
      parent = node;
      siblings = node->m_children;
      count = node->m_childCount;
      index = 0;
      node = siblings[0];
      continue;
    }
    while (++index == count) {
      if (parent == top) return;
      node = parent;
      parent = node->m_parent;
      siblings = parent->m_children;
      count = parent->m_childCount;
      index = node->m_index;
    }
    node = siblings[index];
  }
}

// Every node with children in the branch (top has some) gets its flag on the
// way down; on the way up each node's rows are 1 plus its children's, added
// one child at a time as each is counted, and the row trees of wide child
// arrays are filled in the same step.
template <bool kNodeCalls>
void TTreeNodes::ExpandBranch(TTreeNode* top) {
  TTreeNode* node = top;
  TTreeNode* parent = nullptr;
  TTreeNode* const* siblings = nullptr;
  std::uint32_t* tree = nullptr;
  std::uint32_t count = 0;
  std::uint32_t index = 0;
  auto enterList = [&](TTreeNode* owner) {
    parent = owner;
    siblings = owner->m_children;
    count = owner->m_childCount;
    const std::uint32_t capacity = owner->ChildCapacity();
    tree = capacity >= Storage::kCountedCapacity ? Storage::RowTree(owner->m_children, capacity)
                                                 : nullptr;
  };
  for (;;) {
    if (node->m_childCount != 0) {
      if (!node->m_expanded) {
        if constexpr (kNodeCalls)
          Notify([node](TTreeObserver* o) { o->ExpandedAboutToChange(node); });
        node->m_expanded = true;
        if constexpr (kNodeCalls) Notify([node](TTreeObserver* o) { o->ExpandedChanged(node); });
      }
      node->m_visibleRows = 1;  // its children's rows follow as they are counted
      enterList(node);
      index = 0;
      node = siblings[0];
      continue;
    }
    // node is counted: a leaf, or a node whose children all are.
    for (;;) {
      const std::uint32_t rows = node->m_visibleRows;
      parent->m_visibleRows += rows;
      if (tree) tree[index] = RowTreeEntry(tree, index + 1, rows);
      if (++index < count) break;
      node = parent;
      if (node == top) return;
      index = node->m_index;
      enterList(node->m_parent);
    }
    node = siblings[index];
  }
}

// Collapsed, every node takes one row and each child array's row tree holds
// the number of children it spans: nothing needs counting, so one walk down
// sets it all.
template <bool kNodeCalls>
void TTreeNodes::CollapseBranch(TTreeNode* top) {
  ForEachParentInBranch(top, [&](TTreeNode* node) {
    if (node->m_expanded) {
      if constexpr (kNodeCalls)
        Notify([node](TTreeObserver* o) { o->ExpandedAboutToChange(node); });
      node->m_expanded = false;
      if constexpr (kNodeCalls) Notify([node](TTreeObserver* o) { o->ExpandedChanged(node); });
    }
    if (node->m_visibleRows != 1) node->m_visibleRows = 1;
    const std::uint32_t capacity = node->ChildCapacity();
    if (capacity >= Storage::kCountedCapacity) {
      std::uint32_t* tree = Storage::RowTree(node->m_children, capacity);
      for (std::uint32_t k = 1; k <= node->m_childCount; ++k) tree[k - 1] = k & (0u - k);
    }
    return true;
  });
}

// Passing each flag's change up on its own would climb the branch and above
// it once a node; the branch is set in one walk, and only the top's change
// climbs further.
void TTreeNodes::SetBranchExpanded(TTreeNode* top, bool expanded) {
  // Leaves keep their flags, and a branch where nothing flips sends nothing.
  bool flips = false;
  ForEachParentInBranch(top, [expanded, &flips](const TTreeNode* node) {
    flips = node->m_expanded != expanded;
    return !flips;
  });
  if (!flips) return;

  Notify([top](TTreeObserver* o) { o->BranchAboutToChange(top); });
  bool nodeCalls = false;
  for (const TTreeObserver* observer : m_observers)
    nodeCalls = nodeCalls || observer->FollowsBranchNodes();
  const std::uint32_t before = top->m_visibleRows;
  if (expanded) {
    if (nodeCalls)
      ExpandBranch<true>(top);
    else
      ExpandBranch<false>(top);
  } else {
    if (nodeCalls)
      CollapseBranch<true>(top);
    else
      CollapseBranch<false>(top);
  }
  PassRowsUp(top, top->m_visibleRows - before);
  Notify([top](TTreeObserver* o) { o->BranchChanged(top); });
}

void TTreeNodes::SetSelection(TTreeNode* node) {
  TTreeNode* previous = m_selected;
  if (previous == node) return;
  if (previous) previous->m_selected = false;
  if (node) node->m_selected = true;
  m_selected = node;
  Notify([previous, node](TTreeObserver* o) { o->SelectionChanged(previous, node); });
}

void TTreeNodes::BeginUpdate() {
  if (m_updateCount++ == 0) Notify([](TTreeObserver* o) { o->UpdateBegun(); });
}

void TTreeNodes::EndUpdate() {
  if (m_updateCount == 0) return;
  if (--m_updateCount == 0) Notify([](TTreeObserver* o) { o->UpdateEnded(); });
}

void TTreeNodes::AddObserver(TTreeObserver* observer) {
  for (TTreeObserver* known : m_observers)
    if (known == observer) return;
  m_observers.push_back(observer);
}

void TTreeNodes::RemoveObserver(TTreeObserver* observer) {
  for (std::size_t i = 0; i < m_observers.size(); ++i) {
    if (m_observers[i] == observer) {
      m_observers.erase(m_observers.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}
