// The outline's visible rows, the list a tree view shows, against a plain
// walk of the tree: after each kind of change, and at every notification of
// it, before and after.
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cstring>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "TreeShape.h"
#include "VisibleWalk.h"
#include "outline/TreeNodes.h"

using TreeShape::Build;
using TreeShape::Find;
using VisibleWalk::Mismatch;
using VisibleWalk::Texts;

namespace {

constexpr auto kAdd = TNodeAttachMode::naAdd;
constexpr auto kAddChild = TNodeAttachMode::naAddChild;
constexpr auto kInsert = TNodeAttachMode::naInsert;

// Holds the rows against the walk at each notification: at the "AboutTo"
// ones the outline has not changed yet, so the walk gives the rows as they
// were; at the others, as they are. Between BranchAboutToChange and
// BranchChanged the rows are not recounted node by node, so the per-node
// calls there are only logged.
class RowsWatcher : public TTreeObserver {
 public:
  // followsBranchNodes: whether it asks for the per-node calls inside a
  // branch change.
  explicit RowsWatcher(const TTreeNodes& outline, bool followsBranchNodes = true)
      : m_outline(outline), m_followsBranchNodes(followsBranchNodes) {}
  std::vector<std::string> faults;
  std::string log;  // the expanded and branch calls, as "<A" ">A" "[A" "]A"

  void NodeAboutToBeInserted(TTreeNode*, int) override { Check("NodeAboutToBeInserted"); }
  void NodeInserted(TTreeNode*) override { Check("NodeInserted"); }
  void NodeAboutToBeRemoved(TTreeNode*) override { Check("NodeAboutToBeRemoved"); }
  void NodeRemoved(TTreeNode*, int) override { Check("NodeRemoved"); }
  void NodeAboutToBeMoved(TTreeNode*, TTreeNode*, int) override { Check("NodeAboutToBeMoved"); }
  void NodeMoved(TTreeNode*) override { Check("NodeMoved"); }
  void TextChanged(TTreeNode*) override { Check("TextChanged"); }
  void ExpandedAboutToChange(TTreeNode* node) override {
    log += " <" + std::string(node->Text());
    if (!m_inBranch) Check("ExpandedAboutToChange");
  }
  void ExpandedChanged(TTreeNode* node) override {
    log += " >" + std::string(node->Text());
    if (!m_inBranch) Check("ExpandedChanged");
  }
  void BranchAboutToChange(TTreeNode* top) override {
    log += " [" + std::string(top->Text());
    Check("BranchAboutToChange");
    m_inBranch = true;
  }
  void BranchChanged(TTreeNode* top) override {
    log += " ]" + std::string(top->Text());
    m_inBranch = false;
    Check("BranchChanged");
  }
  void SelectionChanged(TTreeNode*, TTreeNode*) override { Check("SelectionChanged"); }
  void AboutToBeCleared() override { Check("AboutToBeCleared"); }
  void Cleared() override { Check("Cleared"); }
  void UpdateBegun() override {}
  void UpdateEnded() override {}
  bool FollowsBranchNodes() const override { return m_followsBranchNodes; }

 private:
  void Check(const char* call) {
    const std::string mismatch = Mismatch(m_outline);
    if (!mismatch.empty()) faults.push_back(std::string(call) + ": " + mismatch);
  }
  const TTreeNodes& m_outline;
  const bool m_followsBranchNodes;
  bool m_inBranch = false;
};

struct RowsCase {
  const char* name;
  std::string start;
  std::function<void(TTreeNodes&)> edit;
  // The visible texts after the edit, or, for long outlines, empty and the
  // number of rows in count.
  std::string visible;
  int count = -1;
};

void PrintTo(const RowsCase& c, std::ostream* os) { *os << c.name; }

TTreeNode* N(TTreeNodes& outline, const char* text) { return Find(outline, text); }

// An expanded node W with 1000 children c0 .. c999; c500 is expanded over
// two children, c700 collapsed over one. Wide enough for the sums over
// children that do not run through the list.
std::string WideShape() {
  std::string shape = "+W\n";
  for (int i = 0; i < 1000; ++i) {
    shape += (i == 500 ? "\t+c" : "\tc") + std::to_string(i) + "\n";
    if (i == 500) shape += "\t\tx\n\t\ty\n";
    if (i == 700) shape += "\t\tz\n";
  }
  return shape + "V\n";
}

// 1000 roots r0 .. r999, r10 expanded over one child.
std::string WideRoots() {
  std::string shape;
  for (int i = 0; i < 1000; ++i) shape += (i == 10 ? "+r" : "r") + std::to_string(i) + "\n";
  return shape.insert(shape.find("r11\n"), "\tk\n");
}

// A parent with n children p0 .. p(n-1), expanded.
std::string Family(int n) {
  std::string shape = "+P\n";
  for (int i = 0; i < n; ++i) shape += "\tp" + std::to_string(i) + "\n";
  return shape + "Q\n";
}

const RowsCase kCases[] = {
    // Adds.
    {"a child added to an expanded parent", "+A\n\tB\nC\n",
     [](TTreeNodes& o) { o.AddChild(N(o, "A"), "X"); }, "A B X C "},
    {"a child added to a collapsed parent", "A\n\tB\nC\n",
     [](TTreeNodes& o) { o.AddChild(N(o, "A"), "X"); }, "A C "},
    {"a child added below a collapsed grandparent", "A\n\t+B\n\t\tC\nD\n",
     [](TTreeNodes& o) { o.AddChild(N(o, "B"), "X"); }, "A D "},
    {"a sibling added after the last child", "+A\n\tB\n\tC\nD\n",
     [](TTreeNodes& o) { o.Add(N(o, "B"), "X"); }, "A B C X D "},
    {"a root added", "+A\n\tB\n", [](TTreeNodes& o) { o.Add(nullptr, "X"); }, "A B X "},
    {"a first child given to a node with a stale flag", "+A\n\t+B\nC\n",
     [](TTreeNodes& o) { o.AddChild(N(o, "B"), "X"); }, "A B X C "},
    // Deletes.
    {"a node deleted with its expanded subtree", "+A\n\t+B\n\t\tC\n\tD\nE\n",
     [](TTreeNodes& o) { N(o, "B")->Delete(); }, "A D E "},
    {"the selected node deleted", "+A\n\tB\n\t*C\n\tD\n",
     [](TTreeNodes& o) { N(o, "C")->Delete(); }, "A B D "},
    {"the selected last child deleted: the parent keeps a stale flag", "+A\n\t*B\nC\n",
     [](TTreeNodes& o) { N(o, "B")->Delete(); }, "A C "},
    {"the stale flag takes effect with a new child", "+A\n\tB\nC\n",
     [](TTreeNodes& o) {
       N(o, "B")->Delete();
       o.AddChild(N(o, "A"), "X");
     },
     "A X C "},
    {"a root deleted below an expanded one", "+A\n\tB\nC\nD\n",
     [](TTreeNodes& o) { N(o, "C")->Delete(); }, "A B D "},
    // Moves, each attach mode.
    {"add onto a child of another parent", "+A\n\tB\n\tC\n+D\n\tE\n",
     [](TTreeNodes& o) { N(o, "B")->MoveTo(N(o, "E"), kAdd); }, "A C D E B "},
    {"add child into a collapsed parent, out of one left childless", "+A\n\tB\nD\n\tE\n",
     [](TTreeNodes& o) { N(o, "B")->MoveTo(N(o, "D"), kAddChild); }, "A D E B "},
    {"insert before an earlier sibling", "+A\n\tB\n\tC\n\tD\n",
     [](TTreeNodes& o) { N(o, "D")->MoveTo(N(o, "B"), kInsert); }, "A D B C "},
    {"insert among the children of a collapsed parent", "A\n\tB\n\tC\nD\n",
     [](TTreeNodes& o) { N(o, "D")->MoveTo(N(o, "C"), kInsert); }, "A B D C "},
    {"a moved node with an expanded subtree comes out collapsed",
     "+A\n\t+B\n\t\t+C\n\t\t\tX\n\t\tY\nD\n",
     [](TTreeNodes& o) { N(o, "B")->MoveTo(N(o, "D"), kAddChild); }, "A D B "},
    {"moved below a collapsed grandparent", "G\n\tP\n\t\tQ\n+X\n\tY\n",
     [](TTreeNodes& o) { N(o, "X")->MoveTo(N(o, "Q"), kAdd); }, "G "},
    {"moved below a collapsed grandparent, then it is expanded", "G\n\tP\n\t\tQ\n+X\n\tY\n",
     [](TTreeNodes& o) {
       N(o, "X")->MoveTo(N(o, "Q"), kAdd);
       N(o, "G")->Expand(false);
     },
     "G P Q X "},
    {"a move that leaves the node in place still collapses it", "A\n\tX\n\t+B\n\t\tC\n",
     [](TTreeNodes& o) { N(o, "B")->MoveTo(N(o, "B"), kInsert); }, "A X B "},
    {"a root moved after the last root", "+A\n\tB\n+C\n\tD\nE\n",
     [](TTreeNodes& o) { N(o, "A")->MoveTo(nullptr, kAdd); }, "C D E A "},
    // Expand and collapse.
    {"expand one node", "A\n\t+B\n\t\tC\nD\n", [](TTreeNodes& o) { N(o, "A")->Expand(false); },
     "A B C D "},
    {"collapse one node; its expanded child keeps its flag", "+A\n\t+B\n\t\tC\nD\n",
     [](TTreeNodes& o) {
       N(o, "A")->Collapse(false);
       EXPECT_EQ(Texts(o), "A D ");
       N(o, "A")->Expand(false);
     },
     "A B C D "},
    {"expand a branch", "A\n\tB\n\t\tC\nD\n\tE\n", [](TTreeNodes& o) { N(o, "A")->Expand(true); },
     "A B C D "},
    {"collapse a branch", "+A\n\t+B\n\t\tC\n+D\n\tE\n",
     [](TTreeNodes& o) {
       N(o, "A")->Collapse(true);
       EXPECT_EQ(Texts(o), "A D E ");
       N(o, "A")->Expand(false);
     },
     "A B D E "},
    {"expand a branch below a collapsed parent", "A\n\tB\n\t\tC\nD\n",
     [](TTreeNodes& o) {
       N(o, "B")->Expand(true);
       EXPECT_EQ(Texts(o), "A D ");
       N(o, "A")->Expand(false);
     },
     "A B C D "},
    {"selecting a hidden node expands its ancestors", "A\n\tB\n\t\tC\nD\n",
     [](TTreeNodes& o) { N(o, "C")->SetSelected(true); }, "A B C D "},
    {"clear", "+A\n\tB\nC\n",
     [](TTreeNodes& o) {
       o.Clear();
       EXPECT_EQ(o.VisibleCount(), 0);
       o.AddChild(nullptr, "X");
     },
     "X "},
    // Wide parents, summed through their Fenwick trees.
    {"wide: a child moved into the middle", WideShape(),
     [](TTreeNodes& o) { N(o, "c999")->MoveTo(N(o, "c300"), kInsert); }, "", 1004},
    // A move among the same siblings shifts only the places in between.
    {"wide: the expanded child moved up a place", WideShape(),
     [](TTreeNodes& o) { N(o, "c500")->MoveTo(N(o, "c499"), kInsert); }, "", 1002},
    {"wide: a child moved up past the expanded one", WideShape(),
     [](TTreeNodes& o) { N(o, "c501")->MoveTo(N(o, "c500"), kInsert); }, "", 1004},
    {"wide: a child moved down a long way past the expanded one", WideShape(),
     [](TTreeNodes& o) { N(o, "c100")->MoveTo(N(o, "c900"), kInsert); }, "", 1004},
    {"wide roots: a root moved up past the expanded one", WideRoots(),
     [](TTreeNodes& o) { N(o, "r11")->MoveTo(N(o, "r10"), kInsert); }, "", 1001},
    {"wide: a child deleted in the middle", WideShape(),
     [](TTreeNodes& o) { N(o, "c300")->Delete(); }, "", 1003},
    {"wide: the expanded child deleted", WideShape(), [](TTreeNodes& o) { N(o, "c500")->Delete(); },
     "", 1001},
    {"wide: a child collapsed and one expanded", WideShape(),
     [](TTreeNodes& o) {
       N(o, "c500")->Collapse(false);
       N(o, "c700")->Expand(false);
     },
     "", 1003},
    {"wide: a child moved out to the roots and one added in the middle", WideShape(),
     [](TTreeNodes& o) {
       N(o, "c500")->MoveTo(nullptr, kAdd);
       o.AddChild(N(o, "c20"), "n");
       N(o, "c20")->Expand(false);
     },
     "", 1003},
    {"wide: collapsed, then expanded as a branch", WideShape(),
     [](TTreeNodes& o) {
       N(o, "W")->Collapse(false);
       EXPECT_EQ(o.VisibleCount(), 2);
       N(o, "W")->Expand(true);
     },
     "", 1005},
    {"wide: collapsed as a branch", WideShape(), [](TTreeNodes& o) { N(o, "W")->Collapse(true); },
     "W V ", 2},
    {"wide: each child deleted from the front", WideShape(),
     [](TTreeNodes& o) {
       TTreeNode* w = N(o, "W");
       while (w->GetCount() > 1) w->GetItem(0)->Delete();
     },
     "W c999 V ", 3},
    {"wide roots: one deleted and one inserted in the middle", WideRoots(),
     [](TTreeNodes& o) {
       N(o, "r400")->Delete();
       N(o, "r999")->MoveTo(N(o, "r5"), kInsert);
     },
     "", 1000},
    {"a family grown past the size of a counted list", Family(16),
     [](TTreeNodes& o) {
       for (int i = 16; i < 40; ++i) o.AddChild(N(o, "P"), "p" + std::to_string(i));
       N(o, "p30")->MoveTo(N(o, "p3"), kInsert);
     },
     "", 42},
    {"a counted family shrunk to two children", Family(40),
     [](TTreeNodes& o) {
       TTreeNode* p = N(o, "P");
       while (p->GetCount() > 2) p->GetItem(1)->Delete();
     },
     "P p0 p39 Q ", 4},
};

class VisibleRowsTest : public testing::TestWithParam<RowsCase> {};

TEST_P(VisibleRowsTest, RowsAgreeWithAWalkBeforeAndAfterEveryNotification) {
  const RowsCase& c = GetParam();
  TTreeNodes outline;
  Build(outline, c.start);
  ASSERT_EQ(Mismatch(outline), "") << "as built";
  RowsWatcher watcher(outline);
  outline.AddObserver(&watcher);
  c.edit(outline);
  outline.RemoveObserver(&watcher);
  EXPECT_EQ(Mismatch(outline), "");
  EXPECT_EQ(watcher.faults, std::vector<std::string>{});
  if (!c.visible.empty()) {
    EXPECT_EQ(Texts(outline), c.visible);
  }
  if (c.count >= 0) {
    EXPECT_EQ(outline.VisibleCount(), c.count);
  }
}

INSTANTIATE_TEST_SUITE_P(Edits, VisibleRowsTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<RowsCase>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

// Which expanded and branch calls a change sends, in order.
struct CallsCase {
  const char* name;
  const char* start;
  std::function<void(TTreeNodes&)> edit;
  const char* calls;
};

void PrintTo(const CallsCase& c, std::ostream* os) { *os << c.name; }

const CallsCase kCalls[] = {
    {"expand one node", "A\n\tB\n", [](TTreeNodes& o) { N(o, "A")->Expand(false); }, " <A >A"},
    {"expand one that is expanded", "+A\n\tB\n", [](TTreeNodes& o) { N(o, "A")->Expand(false); },
     ""},
    {"expand a leaf", "A\n", [](TTreeNodes& o) { N(o, "A")->Expand(false); }, ""},
    {"expand a branch: only the flags that flip", "A\n\t+B\n\t\tC\n\tD\n\t\tE\n",
     [](TTreeNodes& o) { N(o, "A")->Expand(true); }, " [A <A >A <D >D ]A"},
    {"expand a branch that is expanded: no branch calls", "+A\n\t+B\n\t\tC\n",
     [](TTreeNodes& o) { N(o, "A")->Expand(true); }, ""},
    {"collapse a branch whose only flag is a stale one: nothing flips", "A\n\t+B\n",
     [](TTreeNodes& o) { N(o, "A")->Collapse(true); }, ""},
    {"collapse a branch", "+A\n\t+B\n\t\tC\n\tD\n\t\tE\n",
     [](TTreeNodes& o) { N(o, "A")->Collapse(true); }, " [A <A >A <B >B ]A"},
    {"expand a leaf as a branch", "A\n", [](TTreeNodes& o) { N(o, "A")->Expand(true); }, ""},
    {"select below collapsed ancestors", "A\n\tB\n\t\tC\n",
     [](TTreeNodes& o) { N(o, "C")->SetSelected(true); }, " <B >B <A >A"},
    {"a move collapses the moved node, the parent it leaves childless, and expands its new parent",
     "+A\n\tB\n\t\tC\n+D\n\tE\n",
     [](TTreeNodes& o) {
       N(o, "B")->Expand(false);
       N(o, "B")->MoveTo(N(o, "E"), kAddChild);
     },
     " <B >B <A >A <B >B <E >E"},
};

class ExpandedCallsTest : public testing::TestWithParam<CallsCase> {};

TEST_P(ExpandedCallsTest, SendsTheCallsOfTheFlagsThatFlip) {
  const CallsCase& c = GetParam();
  TTreeNodes outline;
  Build(outline, c.start);
  RowsWatcher watcher(outline);
  outline.AddObserver(&watcher);
  c.edit(outline);
  EXPECT_EQ(watcher.log, c.calls);
  EXPECT_EQ(watcher.faults, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Calls, ExpandedCallsTest, testing::ValuesIn(kCalls),
                         [](const testing::TestParamInfo<CallsCase>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

// A random outline for the branch changes: small families and wide ones
// (whose children's rows are summed through a tree), a chain 300 deep, and
// expanded flags here and there, on leaves too.
std::string RandomBranches(unsigned seed) {
  std::mt19937 random(seed);
  std::string shape;
  int level = 0;
  auto line = [&](int at, const std::string& text) {
    shape.append(static_cast<std::size_t>(at), '\t');
    if (random() % 3 == 0) shape += '+';
    shape += text + "\n";
  };
  for (int i = 0; i < 1500; ++i) {
    const unsigned step = random() % 100;
    if (i == 0 || step >= 75) {
      level = static_cast<int>(random() % static_cast<unsigned>(level + 1));
    } else if (step < 40) {
      ++level;
    }
    line(level, "n" + std::to_string(i));
    if (i == 300) {
      for (int w = 0; w < 1100; ++w) {
        line(level + 1, "w" + std::to_string(w));
        if (w % 5 == 0) line(level + 2, "x" + std::to_string(w));
      }
    } else if (i == 600) {
      for (int w = 0; w < 40; ++w) {
        line(level + 1, "v" + std::to_string(w));
        for (int g = 0; g < w % 7; ++g) line(level + 2, "g" + std::to_string(g));
      }
    } else if (i == 900) {
      for (int d = 1; d <= 300; ++d) line(level + d, "d" + std::to_string(d));
    }
  }
  return shape;
}

// Expand(true) and Collapse(true) of random nodes set the flag of every node
// with children in the branch, and no other, and leave the rows right: the
// same whether an observer wants the calls of each node, none does, or there
// is no observer at all. Without them an observer hears only the branch.
// Nodes opened one level in between show the counts that the branch
// changes left below them.
TEST(VisibleRowsBranchTest, BranchChangesAreTheSameWithAndWithoutTheCallsOfEachNode) {
  for (unsigned seed : {1u, 2u, 3u}) {
    const std::string start = RandomBranches(seed);
    TTreeNodes following, notFollowing, alone;
    for (TTreeNodes* outline : {&following, &notFollowing, &alone}) Build(*outline, start);
    RowsWatcher nodeCalls(following, true), branchCalls(notFollowing, false);
    following.AddObserver(&nodeCalls);
    notFollowing.AddObserver(&branchCalls);
    std::mt19937 random(seed);
    const int count = alone.GetCount();
    // Half the changes fall on the way down to a wide family or the chain,
    // so that those are often in sight.
    std::vector<int> onTheWay;
    for (const char* text : {"n300", "n600", "n900"})
      for (TTreeNode* node = Find(alone, text); node; node = node->GetParent()) {
        int index = 0;
        while (alone.GetNodeFromIndex(index) != node) ++index;
        onTheWay.push_back(index);
      }
    for (int step = 0; step < 120; ++step) {
      const int index = random() % 2 == 0
                            ? onTheWay[random() % onTheWay.size()]
                            : static_cast<int>(random() % static_cast<unsigned>(count));
      const unsigned kind = random() % 3;
      const bool expand = kind != 1;
      const bool branch = kind != 2;
      // The flags expected: those of the branch's nodes with children set,
      // every other one as it was.
      std::vector<bool> flags;
      TTreeNode* top = alone.GetNodeFromIndex(index);
      for (TTreeNode* node = alone.GetFirstNode(); node; node = node->GetNext()) {
        const bool changes = node == top || (branch && node->HasAsParent(top));
        flags.push_back(changes && node->GetChildren() ? expand : node->GetExpanded());
      }
      branchCalls.log.clear();
      for (TTreeNodes* outline : {&following, &notFollowing, &alone}) {
        TTreeNode* node = outline->GetNodeFromIndex(index);
        if (!branch)
          node->Expand(false);
        else if (expand)
          node->Expand(true);
        else
          node->Collapse(true);
        std::size_t i = 0;
        for (TTreeNode* n = outline->GetFirstNode(); n; n = n->GetNext(), ++i)
          ASSERT_EQ(n->GetExpanded(), flags[i]) << "seed " << seed << " step " << step;
        ASSERT_EQ(Mismatch(*outline), "") << "seed " << seed << " step " << step;
      }
      const std::string text(top->Text());
      const std::string branchOnly = " [" + text + " ]" + text;
      if (branch) {
        ASSERT_TRUE(branchCalls.log.empty() || branchCalls.log == branchOnly) << branchCalls.log;
      }
    }
    EXPECT_EQ(nodeCalls.faults, std::vector<std::string>{});
    EXPECT_EQ(branchCalls.faults, std::vector<std::string>{});
  }
}

// An observer written before the expanded-flag and branch calls existed
// compiles unchanged and gets the calls it knows.
TEST(VisibleRowsObserverTest, AnObserverWithoutTheNewCallsStillHearsTheFlags) {
  struct Old : TTreeObserver {
    int expanded = 0;
    void NodeAboutToBeInserted(TTreeNode*, int) override {}
    void NodeInserted(TTreeNode*) override {}
    void NodeAboutToBeRemoved(TTreeNode*) override {}
    void NodeRemoved(TTreeNode*, int) override {}
    void NodeAboutToBeMoved(TTreeNode*, TTreeNode*, int) override {}
    void NodeMoved(TTreeNode*) override {}
    void TextChanged(TTreeNode*) override {}
    void ExpandedChanged(TTreeNode*) override { ++expanded; }
    void SelectionChanged(TTreeNode*, TTreeNode*) override {}
    void AboutToBeCleared() override {}
    void Cleared() override {}
    void UpdateBegun() override {}
    void UpdateEnded() override {}
  } old;
  TTreeNodes outline;
  Build(outline, "A\n\tB\n\t\tC\n");
  outline.AddObserver(&old);
  Find(outline, "A")->Expand(true);
  EXPECT_EQ(old.expanded, 2);
}

}  // namespace

// A search over an outline large enough to be shared out between threads
// finds what a search row by row finds: the first match from the start row
// on, going round from the last row to the first, or none; rows inside
// collapsed branches are never asked.
TEST(FindVisibleTest, ALargeOutlineSearchedByStretchesFindsTheFirstMatchInRowOrder) {
  std::mt19937 random(20261226);
  TTreeNodes outline;
  std::vector<TTreeNode*> nodes;
  const int size = 2 * TTreeNodes::kParallelSearchRows;
  for (int i = 0; i < size; ++i) {
    TTreeNode* parent =
        nodes.empty() || random() % 8 == 0 ? nullptr : nodes[random() % nodes.size()];
    nodes.push_back(
        outline.AddChild(parent, std::string_view(reinterpret_cast<const char*>(&i), 4)));
  }
  for (TTreeNode* node : nodes)
    if (random() % 40 != 0) node->Expand(false);
  const int rows = outline.VisibleCount();
  ASSERT_GE(rows, TTreeNodes::kParallelSearchRows);
  // Each node's text is its number's four bytes.
  auto number = [](const TTreeNode* node) {
    int i = 0;
    std::memcpy(&i, node->Text().data(), 4);
    return static_cast<std::size_t>(i);
  };
  std::vector<TTreeNode*> inRows(static_cast<std::size_t>(rows));
  std::vector<int> rowOf(static_cast<std::size_t>(size), -1);
  for (int row = 0; row < rows; ++row) {
    inRows[static_cast<std::size_t>(row)] = outline.GetVisibleNode(row);
    rowOf[number(inRows[static_cast<std::size_t>(row)])] = row;
  }
  // Matches: a few rows spread over the outline, and hidden nodes that must
  // never be found.
  for (int round = 0; round < 24; ++round) {
    SCOPED_TRACE(round);
    const int start = static_cast<int>(random() % static_cast<unsigned>(rows));
    std::vector<char> wanted(static_cast<std::size_t>(size), 0);
    const int count = round % 4 == 0 ? 0 : static_cast<int>(random() % 4) + 1;
    for (int i = 0; i < count; ++i) wanted[random() % static_cast<unsigned>(size)] = 1;
    std::atomic<int> asked{0}, askedHidden{0};
    TTreeNode* found =
        outline.FindVisible(inRows[static_cast<std::size_t>(start)], [&](const TTreeNode* node) {
          const std::size_t i = number(node);
          ++asked;
          if (rowOf[i] < 0) ++askedHidden;
          return wanted[i] != 0;
        });
    TTreeNode* expected = nullptr;
    for (int step = 0; step < rows && !expected; ++step) {
      TTreeNode* node = inRows[static_cast<std::size_t>((start + step) % rows)];
      if (wanted[number(node)]) expected = node;
    }
    EXPECT_EQ(found, expected);
    EXPECT_EQ(askedHidden.load(), 0);
    EXPECT_LE(asked.load(), rows);
    if (!expected) {
      EXPECT_EQ(asked.load(), rows);
    }
  }
}
