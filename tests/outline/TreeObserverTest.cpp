#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "TreeShape.h"
#include "outline/TreeNodes.h"

namespace {

// A second tree built only from the notifications, as a view would keep it.
// After every change it must look exactly like the outline.
class Mirror : public TTreeObserver {
 public:
  std::string Shape() const {
    std::string shape;
    std::vector<std::pair<const std::vector<TTreeNode*>*, std::size_t>> stack{{&m_roots, 0}};
    while (!stack.empty()) {
      auto& [list, next] = stack.back();
      if (next == list->size()) {
        stack.pop_back();
        continue;
      }
      TTreeNode* node = (*list)[next++];
      const Item& item = m_items.at(node);
      shape.append(stack.size() - 1, '\t');
      if (node == m_selected) shape += '*';
      if (item.expanded && !item.children.empty()) shape += '+';
      shape += item.text;
      shape += '\n';
      stack.emplace_back(&item.children, 0);
    }
    return shape;
  }
  int updates = 0;
  int frozen = 0;

  void NodeAboutToBeInserted(TTreeNode* parent, int index) override {
    ASSERT_TRUE(!parent || m_items.count(parent));
    ASSERT_LE(static_cast<std::size_t>(index), ChildrenOf(parent).size());
    m_pending = {parent, index};
  }
  void NodeInserted(TTreeNode* node) override {
    auto [parent, index] = m_pending;
    ASSERT_EQ(node->GetParent(), parent);
    ASSERT_EQ(node->Index(), index);
    auto& list = ChildrenOf(parent);
    list.insert(list.begin() + index, node);
    m_items[node] = Item{parent, {}, std::string(node->Text()), node->GetExpanded()};
  }
  void NodeAboutToBeRemoved(TTreeNode* node) override {
    ASSERT_TRUE(m_items.count(node));
    TTreeNode* parent = m_items.at(node).parent;
    ASSERT_EQ(ChildrenOf(parent).at(node->Index()), node);
    m_pending = {parent, node->Index()};
  }
  void NodeRemoved(TTreeNode* parent, int index) override {
    ASSERT_EQ(m_pending, std::make_pair(parent, index));
    auto& list = ChildrenOf(parent);
    std::vector<TTreeNode*> gone{list.at(index)};
    list.erase(list.begin() + index);
    while (!gone.empty()) {
      TTreeNode* node = gone.back();
      gone.pop_back();
      for (TTreeNode* child : m_items.at(node).children) gone.push_back(child);
      ASSERT_NE(node, m_selected);
      m_items.erase(node);
    }
  }
  void NodeAboutToBeMoved(TTreeNode* node, TTreeNode* newParent, int newIndex) override {
    ASSERT_TRUE(m_items.count(node));
    ASSERT_TRUE(!newParent || m_items.count(newParent));
    Item& item = m_items.at(node);
    auto& from = ChildrenOf(item.parent);
    const int oldIndex = node->Index();
    ASSERT_EQ(from.at(oldIndex), node);
    // A destination row counts the node itself where it stays a sibling.
    int row = newIndex;
    if (newParent == item.parent) {
      ASSERT_TRUE(newIndex != oldIndex && newIndex != oldIndex + 1);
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
  }
  void TextChanged(TTreeNode* node) override { m_items.at(node).text = node->Text(); }
  void ExpandedChanged(TTreeNode* node) override {
    ASSERT_NE(m_items.at(node).expanded, node->GetExpanded());
    m_items.at(node).expanded = node->GetExpanded();
  }
  void SelectionChanged(TTreeNode* previous, TTreeNode* current) override {
    ASSERT_EQ(previous, m_selected);
    ASSERT_NE(previous, current);
    ASSERT_TRUE(!current || m_items.count(current));
    m_selected = current;
  }
  void AboutToBeCleared() override { ASSERT_EQ(m_selected, nullptr); }
  void Cleared() override {
    m_items.clear();
    m_roots.clear();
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
  std::vector<TTreeNode*>& ChildrenOf(TTreeNode* parent) {
    return parent ? m_items.at(parent).children : m_roots;
  }

  std::map<TTreeNode*, Item> m_items;
  std::vector<TTreeNode*> m_roots;
  TTreeNode* m_selected = nullptr;
  std::pair<TTreeNode*, int> m_pending{nullptr, -1};
};

TEST(TreeObserverTest, AMirrorFedByNotificationsFollowsRandomEditing) {
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    std::mt19937 random(seed);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    TTreeNodes outline;
    Mirror mirror;
    outline.AddObserver(&mirror);
    auto anyNode = [&]() -> TTreeNode* {
      const int count = outline.GetCount();
      return count == 0 || pick(8) == 0 ? nullptr : outline.GetNodeFromIndex(pick(count));
    };
    for (int step = 0; step < 2500; ++step) {
      const int count = outline.GetCount();
      const int what = pick(count > 200 ? 12 : 10);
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
          if (mode == TNodeAttachMode::naInsert && !other) break;
          node->MoveTo(other, mode);
          break;
        }
        case 5:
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
        default:
          if (node) node->Delete();
          break;
      }
      if (HasFatalFailure()) return;
      ASSERT_EQ(mirror.Shape(), TreeShape::Shape(outline)) << "seed " << seed << " step " << step;
      // The count, positions and lookups agree with the walk.
      int index = 0;
      for (TTreeNode* n = outline.GetFirstNode(); n; n = n->GetNext(), ++index) {
        TTreeNode* parent = n->GetParent();
        ASSERT_EQ(parent ? parent->GetItem(n->Index()) : outline.Root(n->Index()), n);
        if (step % 50 == 0) {
          ASSERT_EQ(outline.GetNodeFromIndex(index), n);
        }
      }
      ASSERT_EQ(outline.GetCount(), index);
    }
    EXPECT_GT(mirror.updates, 0);
    EXPECT_EQ(mirror.frozen, 0);
    outline.RemoveObserver(&mirror);
  }
}

TEST(TreeObserverTest, AFailedAddSendsNothing) {
  TTreeNodes outline;
  TreeShape::Build(outline, "A\n");
  Mirror mirror;
  outline.AddObserver(&mirror);
  outline.SetNodeLimit(1);
  EXPECT_THROW(outline.AddChild(TreeShape::Find(outline, "A"), "B"), EOutOfResources);
  EXPECT_EQ(mirror.Shape(), "");  // no insertion reached the (empty) mirror
}

}  // namespace
