/*
 * Checks that the notifications an outline sends are enough, on their own, to keep a second copy
 * of it in step. An observer applies each announced change to its own maps and lists, and compares
 * the place announced before a change with the place the node has after it. The first test drives
 * an outline with seeded random edits and, after each step, compares the copy's text form with the
 * outline's and the outline's rows with a separate walk. The second shows that an add which throws
 * reaches no observer.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "TreeShape.h"
#include "VisibleWalk.h"
#include "outline/TreeNodes.h"

namespace {

// A second tree built only from the notifications, as a view would keep it.
// After every change it must look exactly like the outline. Given the
// outline, it also holds the outline's visible rows against its own at every
// call: before the change at an "AboutTo" call, when the mirror still has the
// old tree, and after it at the others (inside a branch change, only at its
// two ends). At a removal it takes the rows the removed node covers from the
// outline, as a view would, and checks the count that is left afterwards.
class Mirror : public TTreeObserver {
 public:
  explicit Mirror(const TTreeNodes* outline = nullptr) : m_outline(outline) {}
  std::string Shape() const {
    std::string shape;
    // Each entry is a sibling list with the index to visit next, so the stack's depth gives the
    // level: one entry means a root and no tab.
    std::vector<std::pair<const std::vector<TTreeNode*>*, std::size_t>> stack{{&m_roots, 0}};
    while (!stack.empty()) {
      auto& [list, next] = stack.back();
      if (next == list->size()) {
        stack.pop_back();
        continue;
      }
      // The index must advance before the emplace_back below, which may reallocate the stack and
      // leave list and next dangling.
      TTreeNode* node = (*list)[next++];
      const Item& item = m_items.at(node);
      shape.append(stack.size() - 1, '\t');
      if (node == m_selected) shape += '*';
      // A flag on a node without children is left out, as TreeShape::Shape does by default;
      // otherwise the two texts would differ after a last child is deleted.
      if (item.expanded && !item.children.empty()) shape += '+';
      shape += item.text;
      shape += '\n';
      stack.emplace_back(&item.children, 0);
    }
    return shape;
  }
  int updates = 0;
  int frozen = 0;
  int branches = 0;

  void NodeAboutToBeInserted(TTreeNode* parent, int index) override {
    CheckRows();
    ASSERT_TRUE(!parent || m_items.count(parent));
    ASSERT_LE(static_cast<std::size_t>(index), ChildrenOf(parent).size());
    // Kept for NodeInserted, which requires the new node to stand exactly where it was announced.
    m_pending = {parent, index};
  }
  void NodeInserted(TTreeNode* node) override {
    auto [parent, index] = m_pending;
    ASSERT_EQ(node->GetParent(), parent);
    ASSERT_EQ(node->Index(), index);
    auto& list = ChildrenOf(parent);
    list.insert(list.begin() + index, node);
    m_items[node] = Item{parent, {}, std::string(node->Text()), node->GetExpanded()};
    CheckRows();
  }
  void NodeAboutToBeRemoved(TTreeNode* node) override {
    ASSERT_TRUE(m_items.count(node));
    TTreeNode* parent = m_items.at(node).parent;
    ASSERT_EQ(ChildrenOf(parent).at(node->Index()), node);
    m_pending = {parent, node->Index()};
    CheckRows();
    if (m_outline) {
      ASSERT_EQ(m_outline->VisibleRowOf(node), RowOf(node));
      ASSERT_EQ(node->VisibleRows(), RowsOf(node));
      // A node hidden under a collapsed ancestor has row -1 and takes nothing away. With rows A,
      // B, C, where B is the child of expanded A, removing A covers 2 rows and leaves 1.
      m_rowsLeft = m_outline->VisibleCount() - (RowOf(node) >= 0 ? node->VisibleRows() : 0);
    }
  }
  void NodeRemoved(TTreeNode* parent, int index) override {
    ASSERT_EQ(m_pending, std::make_pair(parent, index));
    auto& list = ChildrenOf(parent);
    // Drops the whole subtree, since only its top is announced. The pointers serve as map keys and
    // are not dereferenced, and a node's children are queued before its own entry is erased.
    std::vector<TTreeNode*> gone{list.at(index)};
    list.erase(list.begin() + index);
    while (!gone.empty()) {
      TTreeNode* node = gone.back();
      gone.pop_back();
      for (TTreeNode* child : m_items.at(node).children) gone.push_back(child);
      // The selection must have left the subtree, through SelectionChanged, before the removal is
      // reported.
      ASSERT_NE(node, m_selected);
      m_items.erase(node);
    }
    CheckRows();
    if (m_outline) {
      ASSERT_EQ(m_outline->VisibleCount(), m_rowsLeft);
    }
  }
  void NodeAboutToBeMoved(TTreeNode* node, TTreeNode* newParent, int newIndex) override {
    CheckRows();
    if (m_outline) {
      ASSERT_EQ(m_outline->VisibleRowOf(node), RowOf(node));
      ASSERT_EQ(node->VisibleRows(), RowsOf(node));
    }
    ASSERT_TRUE(m_items.count(node));
    ASSERT_TRUE(!newParent || m_items.count(newParent));
    // The mirror carries out the move now, while the outline still has the old tree, so the row
    // checks above must come first. NodeMoved then only compares.
    Item& item = m_items.at(node);
    auto& from = ChildrenOf(item.parent);
    const int oldIndex = node->Index();
    ASSERT_EQ(from.at(oldIndex), node);
    // A destination row counts the node itself where it stays a sibling.
    int row = newIndex;
    if (newParent == item.parent) {
      ASSERT_TRUE(newIndex != oldIndex && newIndex != oldIndex + 1);
      // Taking the node out shifts later siblings up by one. Moving A to index 3 in A B C gives
      // row 2 after the erase, so B C A. Indexes 0 and 1 would leave A in place, and the assertion
      // above rejects them.
      if (newIndex > oldIndex) --row;
    }
    from.erase(from.begin() + oldIndex);
    auto& to = ChildrenOf(newParent);
    ASSERT_LE(static_cast<std::size_t>(row), to.size());
    to.insert(to.begin() + row, node);
    item.parent = newParent;
    m_pending = {newParent, row};
  }
  void NodeMoved(TTreeNode* node) override {
    ASSERT_EQ(std::make_pair(node->GetParent(), node->Index()), m_pending);
    CheckRows();
  }
  void TextChanged(TTreeNode* node) override { m_items.at(node).text = node->Text(); }
  void ExpandedAboutToChange(TTreeNode* node) override {
    ASSERT_EQ(m_flipping, nullptr);
    ASSERT_EQ(m_items.at(node).expanded, node->GetExpanded());
    m_flipping = node;
    if (!m_branch) CheckRows();
  }
  void ExpandedChanged(TTreeNode* node) override {
    ASSERT_EQ(m_flipping, node);
    m_flipping = nullptr;
    // The flag must really have flipped; a call that reports no change fails here.
    ASSERT_NE(m_items.at(node).expanded, node->GetExpanded());
    m_items.at(node).expanded = node->GetExpanded();
    if (m_branch) {
      ++m_branchFlips;
    } else {
      CheckRows();
    }
  }
  void BranchAboutToChange(TTreeNode* top) override {
    ASSERT_EQ(m_branch, nullptr);
    ASSERT_TRUE(m_items.count(top));
    CheckRows();
    m_branch = top;
    m_branchFlips = 0;
  }
  void BranchChanged(TTreeNode* top) override {
    ASSERT_EQ(m_branch, top);
    ASSERT_GT(m_branchFlips, 0);  // no branch calls for a branch that stays as it is
    m_branch = nullptr;
    ++branches;
    CheckRows();
  }
  void SelectionChanged(TTreeNode* previous, TTreeNode* current) override {
    ASSERT_EQ(previous, m_selected);
    ASSERT_NE(previous, current);
    ASSERT_TRUE(!current || m_items.count(current));
    m_selected = current;
  }
  void AboutToBeCleared() override {
    // The selection must be cleared, with its own call, before the outline announces that it
    // empties.
    ASSERT_EQ(m_selected, nullptr);
    CheckRows();
  }
  void Cleared() override {
    m_items.clear();
    m_roots.clear();
    CheckRows();
  }
  void UpdateBegun() override {
    ++updates;
    ++frozen;
  }
  void UpdateEnded() override { --frozen; }

 private:
  struct Item {
    TTreeNode* parent;
    std::vector<TTreeNode*> children;
    std::string text;
    bool expanded;
  };
  // A null parent stands for the list of roots; an unknown parent makes at() throw.
  std::vector<TTreeNode*>& ChildrenOf(TTreeNode* parent) {
    return parent ? m_items.at(parent).children : m_roots;
  }

  // The mirror's own visible rows, and the rows of a node's subtree.
  std::vector<TTreeNode*> Rows() const {
    std::vector<TTreeNode*> rows;
    std::vector<std::pair<const std::vector<TTreeNode*>*, std::size_t>> stack{{&m_roots, 0}};
    while (!stack.empty()) {
      auto& [list, next] = stack.back();
      if (next == list->size()) {
        stack.pop_back();
        continue;
      }
      TTreeNode* node = (*list)[next++];
      rows.push_back(node);
      const Item& item = m_items.at(node);
      if (item.expanded) stack.emplace_back(&item.children, 0);
    }
    return rows;
  }
  // Counts the node as if it were in sight, even under a collapsed ancestor; RowOf tells whether
  // it is.
  int RowsOf(TTreeNode* node) const {
    const Item& item = m_items.at(node);
    int rows = 1;
    if (item.expanded)
      for (TTreeNode* child : item.children) rows += RowsOf(child);
    return rows;
  }
  int RowOf(TTreeNode* node) const {
    const std::vector<TTreeNode*> rows = Rows();
    for (std::size_t row = 0; row < rows.size(); ++row)
      if (rows[row] == node) return static_cast<int>(row);
    return -1;
  }
  // Checks both directions, row to node and node to row. A failed assertion here only returns to
  // the calling callback, so the test has to look for failures itself.
  void CheckRows() const {
    if (!m_outline) return;
    const std::vector<TTreeNode*> rows = Rows();
    ASSERT_EQ(m_outline->VisibleCount(), static_cast<int>(rows.size()));
    for (std::size_t row = 0; row < rows.size(); ++row) {
      ASSERT_EQ(m_outline->GetVisibleNode(static_cast<int>(row)), rows[row]) << "row " << row;
      ASSERT_EQ(m_outline->VisibleRowOf(rows[row]), static_cast<int>(row));
    }
  }

  const TTreeNodes* m_outline;
  std::map<TTreeNode*, Item> m_items;
  std::vector<TTreeNode*> m_roots;
  TTreeNode* m_selected = nullptr;
  // Parent and index announced by the last "AboutTo" call, which the matching call afterwards must
  // confirm.
  std::pair<TTreeNode*, int> m_pending{nullptr, -1};
  TTreeNode* m_flipping = nullptr;  // between its ExpandedAboutToChange and ExpandedChanged
  TTreeNode* m_branch = nullptr;    // between BranchAboutToChange and BranchChanged
  int m_branchFlips = 0;
  int m_rowsLeft = 0;
};

TEST(TreeObserverTest, AMirrorFedByNotificationsFollowsRandomEditing) {
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    std::mt19937 random(seed);
    // Gives 0 to n - 1, and n must not be 0. The remainder repeats the same edits with any
    // standard library, which std::uniform_int_distribution does not promise.
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    TTreeNodes outline;
    Mirror mirror(&outline);
    // Attached while the outline is empty, because the mirror knows only the nodes it is told
    // about.
    outline.AddObserver(&mirror);
    int wideSteps = 0;  // steps that end with a parent of a Fenwick-counted size
    auto anyNode = [&]() -> TTreeNode* {
      const int count = outline.GetCount();
      // Null comes up about once in eight, so that adds also make roots; the empty outline is
      // handled before pick could divide by 0.
      return count == 0 || pick(8) == 0 ? nullptr : outline.GetNodeFromIndex(pick(count));
    };
    for (int step = 0; step < 2500; ++step) {
      const int count = outline.GetCount();
      // Above 200 nodes the values 11 and 12 become possible and fall to the default case, a
      // delete, which holds back the growth.
      const int what = pick(count > 200 ? 13 : 11);
      TTreeNode* node = anyNode();
      TTreeNode* other = anyNode();
      const std::string text = "t" + std::to_string(step);
      switch (what) {
        case 0:
        case 1:
          outline.AddChild(node, text);
          break;
        case 2:
          outline.Add(node, text);
          break;
        case 3:
        case 4: {
          if (!node) break;
          const TNodeAttachMode modes[] = {TNodeAttachMode::naAdd, TNodeAttachMode::naAddChild,
                                           TNodeAttachMode::naInsert};
          const TNodeAttachMode mode = modes[pick(3)];
          // The other two modes accept a null target. Nothing keeps other from being node itself
          // or lying below it, so such moves are tried too.
          if (mode == TNodeAttachMode::naInsert && !other) break;
          node->MoveTo(other, mode);
          break;
        }
        case 5:
          // Half the texts are runs of 0 to 39 letters, so empty and repeated texts occur.
          if (node) node->SetText(pick(2) ? text : std::string(pick(40), 'x'));
          break;
        case 6:
          if (node && pick(2)) {
            node->Expand(pick(2));
          } else if (node) {
            node->Collapse(pick(2));
          }
          break;
        case 7:
          if (node) node->SetSelected(true);
          break;
        case 8:
          // Clearing is rare, about one step in 440 (11 × 40), so the outline has time to grow in
          // between.
          if (pick(40) == 0) {
            outline.Clear();
          } else if (node) {
            node->SetSelected(false);
          }
          break;
        case 9:
          outline.BeginUpdate();
          outline.AddChild(node, text);
          outline.EndUpdate();
          break;
        case 10:
          // A family large enough for its rows to be counted in a Fenwick
          // tree, now and then, while the outline is not large.
          if (count < 300 && pick(4) == 0) {
            // Adds 17 to 66 children, so one batch may end on either side of the 32 that counts as
            // wide below.
            for (int i = pick(50) + 17; i > 0; --i)
              outline.AddChild(node, text + "." + std::to_string(i));
          } else if (node) {
            node->Delete();
          }
          break;
        default:
          if (node) node->Delete();
          break;
      }
      // The mirror's assertions leave only the callback they are in; this stops the test at the
      // step that failed.
      if (HasFatalFailure()) return;
      ASSERT_EQ(mirror.Shape(), TreeShape::Shape(outline)) << "seed " << seed << " step " << step;
      ASSERT_EQ(VisibleWalk::Mismatch(outline), "") << "seed " << seed << " step " << step;
      // The count, positions and lookups agree with the walk.
      bool wide = outline.RootCount() >= 32;
      int index = 0;
      for (TTreeNode* n = outline.GetFirstNode(); n; n = n->GetNext(), ++index) {
        TTreeNode* parent = n->GetParent();
        ASSERT_EQ(parent ? parent->GetItem(n->Index()) : outline.Root(n->Index()), n);
        if (n->GetCount() >= 32) wide = true;
        // Lookup by index is sampled, at 50 of the 2500 steps.
        if (step % 50 == 0) {
          ASSERT_EQ(outline.GetNodeFromIndex(index), n);
        }
      }
      ASSERT_EQ(outline.GetCount(), index);
      if (wide) ++wideSteps;
    }
    // Guards the test itself: without enough wide steps and some branch changes, the checks above
    // could pass without reaching that code.
    EXPECT_GT(wideSteps, 500) << "seed " << seed;
    EXPECT_GT(mirror.branches, 0);
    EXPECT_GT(mirror.updates, 0);
    EXPECT_EQ(mirror.frozen, 0);
    outline.RemoveObserver(&mirror);
  }
}

TEST(TreeObserverTest, AFailedAddSendsNothing) {
  TTreeNodes outline;
  TreeShape::Build(outline, "A\n");
  // Has no outline to compare rows with and never hears of A, so an announced insertion under A
  // would fail its parent check.
  Mirror mirror;
  outline.AddObserver(&mirror);
  outline.SetNodeLimit(1);
  EXPECT_THROW(outline.AddChild(TreeShape::Find(outline, "A"), "B"), EOutOfResources);
  EXPECT_EQ(mirror.Shape(), "");  // no insertion reached the (empty) mirror
}

}  // namespace
