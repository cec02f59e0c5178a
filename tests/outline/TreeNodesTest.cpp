/*
 * Checks the outline's tree through its public calls: adding, selecting, index lookup, deleting,
 * expanding, moving and text storage. Many tests build a tree from a small text form and compare
 * the text that Shape gives back afterwards. In that form a line is a node, its leading tabs are
 * its depth, + marks an expanded node and * the selected one, so one string comparison covers
 * structure, flags and selection together. Node pointers belong to the outline and must not be
 * used after the node is deleted or the outline cleared.
 */
#include "outline/TreeNodes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TreeShape.h"

using TreeShape::Build;
using TreeShape::Find;
using TreeShape::Shape;

namespace {

// Collects the nodes by following GetNext from the first one, parents before their children. This
// gives the index tests an order that does not come from GetNodeFromIndex, the call they check.
std::vector<TTreeNode*> Walk(const TTreeNodes& outline) {
  std::vector<TTreeNode*> nodes;
  for (TTreeNode* node = outline.GetFirstNode(); node; node = node->GetNext())
    nodes.push_back(node);
  return nodes;
}

// Returns the text of the E that call throws. If nothing is thrown the marker comes back and the
// caller's comparison fails; an exception of another type passes through and fails the test. E
// cannot be deduced, so callers name it.
template <class E>
std::string MessageOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const E& error) {
    return error.what();
  }
  return "(nothing raised)";
}

TEST(TreeNodesTest, AddAppendsToTheSiblingListAndAddChildToTheChildren) {
  TTreeNodes outline;
  TTreeNode* a = outline.Add(nullptr, "A");
  outline.AddChild(nullptr, "B");
  TTreeNode* c1 = outline.AddChild(a, "C1");
  TTreeNode* c2 = outline.AddChild(a, "C2");
  outline.AddChild(a, "C3");
  outline.Add(c2, "after C3");  // not directly after C2
  outline.Add(a, "root after B");
  EXPECT_EQ(Shape(outline), "A\n\tC1\n\tC2\n\tC3\n\tafter C3\nB\nroot after B\n");
  EXPECT_EQ(outline.GetCount(), 7);
  EXPECT_TRUE(a->GetChildren());
  EXPECT_FALSE(a->GetExpanded());  // AddChild leaves the parent collapsed
  EXPECT_FALSE(c1->GetChildren());
  EXPECT_EQ(outline.GetSelection(), nullptr);
  EXPECT_EQ(c2->GetParent(), a);
  EXPECT_EQ(a->GetParent(), nullptr);
  EXPECT_EQ(c2->GetLevel(), 1);
  // Direct children only: C1, C2, C3 and the one added through c2.
  EXPECT_EQ(a->GetCount(), 4);
  EXPECT_EQ(a->GetItem(1), c2);
  EXPECT_EQ(c2->Index(), 1);
  EXPECT_EQ(c2->getPrevSibling(), c1);
  EXPECT_EQ(c1->getPrevSibling(), nullptr);
  EXPECT_EQ(a->GetItem(3)->getNextSibling(), nullptr);
}

TEST(TreeNodesTest, SelectingANewChildExpandsEveryCollapsedAncestor) {
  TTreeNodes outline;
  Build(outline, "A\n\tB\n\t\tC\nD\n");
  TTreeNode* d = Find(outline, "D");
  d->SetSelected(true);
  // Adding below collapsed nodes opens none of them and leaves the selection on D; only the
  // SetSelected that follows does both.
  TTreeNode* x = outline.AddChild(Find(outline, "C"), "X");
  EXPECT_EQ(Shape(outline), "A\n\tB\n\t\tC\n\t\t\tX\n*D\n");
  x->SetSelected(true);
  EXPECT_EQ(Shape(outline), "+A\n\t+B\n\t\t+C\n\t\t\t*X\nD\n");
  EXPECT_FALSE(d->GetSelected());
  EXPECT_EQ(outline.GetSelection(), x);
}

// Only a node far above is closed, or none is: selecting opens the way and
// changes no other flag.
TEST(TreeNodesTest, SelectingOpensOnlyTheClosedAncestors) {
  TTreeNodes outline;
  Build(outline, "A\n\t+B\n\t\t+C\n\t\t\tX\nD\n\tE\n");
  Find(outline, "X")->SetSelected(true);
  EXPECT_EQ(Shape(outline), "+A\n\t+B\n\t\t+C\n\t\t\t*X\nD\n\tE\n");
  // Closes only A, so B and C keep their flags and the next selection has a single ancestor to
  // open.
  Find(outline, "A")->Collapse(false);
  Find(outline, "C")->SetSelected(true);
  EXPECT_EQ(Shape(outline), "+A\n\t+B\n\t\t*+C\n\t\t\tX\nD\n\tE\n");
  Find(outline, "A")->Collapse(false);
  // Taking the selection away opens nothing: A stays collapsed, though selecting the same node had
  // opened it.
  Find(outline, "C")->SetSelected(false);
  EXPECT_EQ(Shape(outline), "A\n\t+B\n\t\t+C\n\t\t\tX\nD\n\tE\n");
}

TEST(TreeNodesTest, AbsoluteIndexesIgnoreExpandedFlagsAndFailOutsideTheOutline) {
  TTreeNodes outline;
  // In an empty outline even index 0 is outside.
  EXPECT_EQ(MessageOf<ETreeViewError>([&] { outline.GetNodeFromIndex(0); }), "Invalid index");
  Build(outline, "+A\n\tB\n\t\tC\n\tD\n");
  const char* texts[] = {"A", "B", "C", "D"};
  // B is collapsed, yet its child C still counts as index 2 and pushes D to 3.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(outline.GetNodeFromIndex(i)->Text(), texts[i]) << i;
  // 4 is the first index past the four nodes.
  for (int bad : {-1, 4, 1000})
    EXPECT_EQ(MessageOf<ETreeViewError>([&] { outline.GetNodeFromIndex(bad); }), "Invalid index")
        << bad;
}

TEST(TreeNodesTest, CachedLookupsGiveWhatSingleLookupsGive) {
  TTreeNodes outline;
  Build(outline, "A\n\tB\n\t\tC\n\tD\nE\n\tF\n\t\tG\n\t\t\tH\nI\n");
  const std::vector<TTreeNode*> order = Walk(outline);
  // The order of the lookups matters, as each may start from what the last one left behind: the
  // same index twice, one step on (5 to 6), two back (6 to 4), then jumps to the first node and to
  // the last, 8.
  for (int index : {5, 5, 6, 4, 0, 1, 8, 7, 7, 2, 3})
    EXPECT_EQ(outline.GetNodeFromIndex(index), order[index]) << index;
}

// Each structural change empties the cache: a lookup next to the cached
// index afterwards still finds the node at that index now.
TEST(TreeNodesTest, StructuralChangesEmptyTheLookupCache) {
  struct Case {
    const char* name;
    void (*change)(TTreeNodes&);
  };
  const Case cases[] = {
      {"delete before", [](TTreeNodes& o) { Find(o, "B")->Delete(); }},
      {"add child before", [](TTreeNodes& o) { o.AddChild(Find(o, "A"), "new"); }},
      {"add before", [](TTreeNodes& o) { o.Add(Find(o, "B"), "new"); }},
      {"move",
       [](TTreeNodes& o) { Find(o, "E")->MoveTo(Find(o, "B"), TNodeAttachMode::naInsert); }},
      {"clear and rebuild",
       [](TTreeNodes& o) {
         o.Clear();
         Build(o, "P\nQ\nR\nS\nT\nU\n");
       }},
  };
  for (const Case& c : cases) {
    TTreeNodes outline;
    Build(outline, "A\n\tB\n\tC\nD\n\tE\nF\n");
    // Fills the cache with index 3, which is D here. Each change then alters what stands at or
    // before that place; deleting B, for example, makes index 3 E.
    outline.GetNodeFromIndex(3);
    c.change(outline);
    const std::vector<TTreeNode*> order = Walk(outline);
    // The cached index itself first, then a neighbour on either side. Index 4 exists in every
    // case, as even the deletion leaves five nodes.
    for (int index : {3, 4, 2})
      EXPECT_EQ(outline.GetNodeFromIndex(index), order[index]) << c.name << " " << index;
  }
}

// Deleting the selected node, or a branch that holds it, selects the node in
// its place: the next sibling, else the previous one, else the parent.
TEST(TreeNodesTest, DeleteHandsTheSelectionOn) {
  struct TCase {
    const char* before;
    const char* deleted;
    const char* after;
  };
  // The place that counts is that of the deleted node, not of the selected one: with C selected
  // inside B, deleting B selects B's sibling D. Deleting the only node leaves no selection.
  const TCase cases[] = {
      {"A\n*B\nC\n", "B", "A\n*C\n"},
      {"A\nB\n*C\n", "C", "A\n*B\n"},
      {"+A\n\t*B\nC\n", "B", "*A\nC\n"},
      {"*A\n", "A", ""},
      {"+A\n\t+B\n\t\t*C\n\tD\n", "B", "+A\n\t*D\n"},
      {"+A\n\t*B\n\t\tB1\n\tC\n", "B", "+A\n\t*C\n"},
      {"A\n*B\nC\n", "A", "*B\nC\n"},         // the selection elsewhere stays
      {"A\n\t*B\n\tC\n", "B", "+A\n\t*C\n"},  // shown, under a collapsed parent
  };
  for (const TCase& c : cases) {
    TTreeNodes outline;
    Build(outline, c.before);
    Find(outline, c.deleted)->Delete();
    EXPECT_EQ(Shape(outline), c.after) << c.before << " less " << c.deleted;
  }
}

TEST(TreeNodesTest, DeleteRemovesTheSubtreeAndKeepsTheRest) {
  TTreeNodes outline;
  Build(outline, "+A\n\tB\n\t\t*C\n\t\tD\nE\n\tF\n");
  Find(outline, "B")->Delete();
  // A also loses its + here, because its last child is gone.
  EXPECT_EQ(Shape(outline), "*A\nE\n\tF\n");  // the selection went to the parent
  EXPECT_EQ(outline.GetCount(), 3);
  EXPECT_FALSE(Find(outline, "A")->GetChildren());
  Find(outline, "F")->Delete();
  EXPECT_FALSE(Find(outline, "E")->GetChildren());
  Find(outline, "A")->Delete();
  Find(outline, "E")->Delete();
  EXPECT_EQ(outline.GetCount(), 0);
  EXPECT_EQ(outline.GetFirstNode(), nullptr);
  // The freed slots are used again.
  Build(outline, "X\n\tY\n");
  EXPECT_EQ(Shape(outline), "X\n\tY\n");
}

TEST(TreeNodesTest, ClearRemovesEverythingAndTheOutlineCanBeRebuilt) {
  TTreeNodes outline;
  Build(outline, "+A\n\t*B\nC\n");
  outline.Clear();
  EXPECT_EQ(outline.GetCount(), 0);
  EXPECT_EQ(outline.GetSelection(), nullptr);
  EXPECT_EQ(outline.RootCount(), 0);
  EXPECT_EQ(MessageOf<ETreeViewError>([&] { outline.GetNodeFromIndex(0); }), "Invalid index");
  Build(outline, "D\n\tE\n");
  EXPECT_EQ(Shape(outline), "D\n\tE\n");
}

TEST(TreeNodesTest, ExpandAndCollapseWithAndWithoutRecursion) {
  struct Case {
    const char* start;
    const char* node;
    bool expand;
    bool recurse;
    const char* expected;
  };
  // Without recursion only the named node's flag changes, so collapsing A leaves B marked as
  // expanded inside it. With recursion the whole branch follows, but E, outside it, keeps its
  // flag.
  const Case cases[] = {
      {"A\n\tB\n\t\tC\n\tD\nE\n\tF\n", "A", true, false, "+A\n\tB\n\t\tC\n\tD\nE\n\tF\n"},
      {"A\n\tB\n\t\tC\n\tD\nE\n\tF\n", "A", true, true, "+A\n\t+B\n\t\tC\n\tD\nE\n\tF\n"},
      {"+A\n\t+B\n\t\tC\n\tD\n+E\n\tF\n", "A", false, false, "A\n\t+B\n\t\tC\n\tD\n+E\n\tF\n"},
      {"+A\n\t+B\n\t\tC\n\tD\n+E\n\tF\n", "A", false, true, "A\n\tB\n\t\tC\n\tD\n+E\n\tF\n"},
      {"A\n\tB\n", "B", true, true, "A\n\tB\n"},  // a leaf is left alone
  };
  for (const Case& c : cases) {
    TTreeNodes outline;
    Build(outline, c.start);
    TTreeNode* node = Find(outline, c.node);
    if (c.expand)
      node->Expand(c.recurse);
    else
      node->Collapse(c.recurse);
    EXPECT_EQ(Shape(outline), c.expected) << c.start << " " << c.node;
  }
  // Expanding with Recurse marks every node with children and no leaf.
  TTreeNodes outline;
  Build(outline, "A\n\tB\n\tC\n\t\tD\n");
  Find(outline, "A")->Expand(true);
  EXPECT_TRUE(Find(outline, "C")->GetExpanded());
  EXPECT_FALSE(Find(outline, "B")->GetExpanded());
  EXPECT_FALSE(Find(outline, "D")->GetExpanded());
}

TEST(TreeNodesTest, BeginUpdateNests) {
  TTreeNodes outline;
  outline.BeginUpdate();
  outline.BeginUpdate();
  outline.EndUpdate();
  // Two begins and one end leave one update open, so the outline still counts as updating.
  EXPECT_TRUE(outline.IsUpdating());
  outline.EndUpdate();
  EXPECT_FALSE(outline.IsUpdating());
}

TEST(TreeNodesTest, AnAddBeyondTheStoreFailsAndLeavesTheOutlineAsItWas) {
  TTreeNodes outline;
  Build(outline, "A\n\tB\n");
  // The limit equals the nodes already there, so the next add must fail, whether made by AddChild
  // or by Add.
  outline.SetNodeLimit(2);
  TTreeNode* a = Find(outline, "A");
  EXPECT_EQ(MessageOf<EOutOfResources>([&] { outline.AddChild(a, "C"); }),
            "Unable to insert an item");
  EXPECT_EQ(MessageOf<EOutOfResources>([&] { outline.Add(nullptr, "C"); }),
            "Unable to insert an item");
  EXPECT_EQ(Shape(outline), "A\n\tB\n");
  EXPECT_EQ(outline.GetCount(), 2);
  // One more place is enough for one more node, which shows that the two failed adds used none up.
  outline.SetNodeLimit(3);
  outline.AddChild(a, "C");
  EXPECT_EQ(Shape(outline), "A\n\tB\n\tC\n");
}

TEST(TreeNodesTest, TextsAreBytesKeptExactly) {
  TTreeNodes outline;
  // The length is given because the text starts with a zero byte, at which a plain C string would
  // end. The percent signs would show any use of the text as a format.
  const std::string bytes("\x00\xff\xcf\xf0 %s %d\t", 11);
  TTreeNode* node = outline.AddChild(nullptr, bytes);
  EXPECT_EQ(node->Text(), bytes);
  EXPECT_EQ(node->FirstByte(), 0x00);
  TTreeNode* other = outline.AddChild(nullptr, "other");
  EXPECT_EQ(other->FirstByte(), 'o');
  node->SetText("\xffshort");
  EXPECT_EQ(node->Text(), "\xffshort");
  // The byte must come back unsigned; as a signed char it would be -1 and not 255.
  EXPECT_EQ(node->FirstByte(), 0xff);
  node->SetText(std::string(5000, 'x'));
  EXPECT_EQ(node->Text(), std::string(5000, 'x'));
  EXPECT_EQ(node->FirstByte(), 'x');
  node->SetText(node->Text().substr(1, 3));  // a part of its own text
  EXPECT_EQ(node->Text(), "xxx");
  node->SetText("");
  EXPECT_EQ(node->Text(), "");
  // An empty text gives 0 as well, so FirstByte alone cannot tell it from a text that starts with
  // a zero byte.
  EXPECT_EQ(node->FirstByte(), 0);
  EXPECT_EQ(other->Text(), "other");
  node->SetImageIndex(7);
  node->SetSelectedIndex(3);
  EXPECT_EQ(node->ImageIndex(), 7);
  EXPECT_EQ(node->SelectedIndex(), 3);
}

// Nodes do not hold their outline; each finds it above itself, at any
// depth, also after a move and after the outline was cleared and refilled.
TEST(TreeNodesTest, EveryNodeKnowsItsOutline) {
  // Both outlines hold nodes named A and B, so an owner mixed up between them would show.
  TTreeNodes first, second;
  Build(first, "A\n\tB\n\t\tC\nD\n");
  Build(second, "A\n\tB\n");
  for (TTreeNodes* outline : {&first, &second})
    for (TTreeNode* node = outline->GetFirstNode(); node; node = node->GetNext())
      EXPECT_EQ(node->Owner(), outline) << node->Text();
  TTreeNode* c = Find(first, "C");
  c->MoveTo(Find(first, "D"), TNodeAttachMode::naAddChild);
  EXPECT_EQ(c->Owner(), &first);
  first.Clear();
  Build(first, "E\n\tF\n");
  EXPECT_EQ(Find(first, "F")->Owner(), &first);
  EXPECT_EQ(Find(second, "B")->Owner(), &second);
}

// An outline far deeper than the stack could follow by recursion.
TEST(TreeNodesTest, DeepOutlinesNeedNoRecursion) {
  const int depth = 200000;
  TTreeNodes outline;
  TTreeNode* top = outline.AddChild(nullptr, "top");
  TTreeNode* node = top;
  // The loop starts at 1 because top is already the first node of the chain; the deepest one ends
  // up at level 199999.
  for (int i = 1; i < depth; ++i) node = outline.AddChild(node, "n");
  TTreeNode* deepest = node;
  TTreeNode* other = outline.AddChild(nullptr, "other");
  EXPECT_EQ(deepest->GetLevel(), depth - 1);
  // The step on from the deepest node has to climb the whole chain before it finds a sibling, and
  // GetPrev goes all the way down again.
  EXPECT_EQ(deepest->GetNext(), other);
  EXPECT_EQ(other->GetPrev(), deepest);
  top->Expand(true);
  EXPECT_TRUE(deepest->GetParent()->GetExpanded());
  deepest->SetSelected(true);
  top->MoveTo(other, TNodeAttachMode::naAddChild);
  EXPECT_EQ(top->GetParent(), other);
  // The move leaves the moved branch collapsed, although it was fully expanded before, but the
  // selection stays on its node.
  EXPECT_FALSE(deepest->GetParent()->GetExpanded());
  EXPECT_TRUE(deepest->GetSelected());
  // other is now index 0 and top index 1, which puts the last of the 200000 chain nodes at index
  // 200000.
  EXPECT_EQ(outline.GetNodeFromIndex(depth), deepest);
  other->MoveTo(deepest, TNodeAttachMode::naAddChild);  // below itself: nothing
  EXPECT_EQ(other->GetParent(), nullptr);
  top->Delete();
  EXPECT_EQ(outline.GetCount(), 1);
  // node still points at a deleted node when the loop starts, so the first pass must hand over
  // nullptr; later passes go on from the node just added.
  for (int i = 0; i < depth; ++i) node = outline.AddChild(i ? node : nullptr, "n");
  // The destructor and Clear take it down as well.
}

}  // namespace
