/*
 * Moves one node of a small outline at a time with MoveTo and compares the whole tree before and
 * after, written as text. In that text a line's tabs give its level, a plus marks an expanded node
 * and a star the selected one. A table supplies the start, the node, the destination, the mode and
 * the expected result, and one parameterized test runs each row. The test then walks the outline
 * to see that node identity, sibling positions and absolute indexes agree with the new shape. A
 * separate test covers the one combination that throws.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <stdexcept>
#include <string>

#include "TreeShape.h"
#include "outline/TreeNodes.h"

using TreeShape::Build;
using TreeShape::Find;
using TreeShape::kLeafFlags;
using TreeShape::kSelection;
using TreeShape::Shape;

namespace {

constexpr auto kAdd = TNodeAttachMode::naAdd;
constexpr auto kAddChild = TNodeAttachMode::naAddChild;
constexpr auto kInsert = TNodeAttachMode::naInsert;

// Nodes are named by their texts, so a text used in node or destination must occur only once in
// start. Both shapes are compared as strings, so flags and tabs must stand exactly as Shape writes
// them.
struct MoveCase {
  const char* name;
  const char* start;
  const char* node;
  const char* destination;  // nullptr: none
  TNodeAttachMode mode;
  const char* expected;
};

// Must stay in the namespace of MoveCase: googletest finds it by argument-dependent lookup, and
// would otherwise print the bytes of the struct.
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

// C has a sibling on each side and carries the selection, so rows that move another node also show
// that the star stays with C.
const char kFamily[] = "+A\n\tB\n\t*C\n\tD\nE\n";

// The mode decides what the destination means. With C moved onto A, kAdd makes C the last root,
// after E; with C moved onto B, kAddChild puts it under B and expands B, while kInsert puts it
// just before B.
const MoveCase kMoves[] = {
    {"insert onto the previous sibling", kFamily, "C", "B", kInsert, "+A\n\t*C\n\tB\n\tD\nE\n"},
    {"insert onto the sibling after the next", "+A\n\t*B\n\tC\n\tD\nE\n", "B", "D", kInsert,
     "+A\n\tC\n\t*B\n\tD\nE\n"},
    {"add onto the last sibling", kFamily, "C", "D", kAdd, "+A\n\tB\n\tD\n\t*C\nE\n"},
    {"add onto the parent", kFamily, "C", "A", kAdd, "+A\n\tB\n\tD\nE\n*C\n"},
    {"add onto a child's parent", "A\n\t+B\n\t\t*C\n", "C", "B", kAdd, "+A\n\tB\n\t*C\n"},
    {"add child onto a sibling", kFamily, "C", "B", kAddChild, "+A\n\t+B\n\t\t*C\n\tD\nE\n"},
    {"add child onto another root", kFamily, "C", "E", kAddChild, "+A\n\tB\n\tD\n+E\n\t*C\n"},
    {"insert onto the first sibling", kFamily, "D", "B", kInsert, "+A\n\tD\n\tB\n\t*C\nE\n"},
    {"insert among the roots", kFamily, "E", "A", kInsert, "E\n+A\n\tB\n\t*C\n\tD\n"},
    {"add onto none", kFamily, "C", nullptr, kAdd, "+A\n\tB\n\tD\nE\n*C\n"},
    {"add child onto none", kFamily, "B", nullptr, kAddChild, "+A\n\t*C\n\tD\nE\nB\n"},
    {"the moved subtree comes out collapsed", "+A\n\t*+B\n\t\t+C\n\t\t\tX\n\t\tY\nE\n", "B", "E",
     kAddChild, "A\n+E\n\t*B\n\t\tC\n\t\t\tX\n\t\tY\n"},
    {"the only child leaves its parent collapsed", "+A\n\t+B\n\t\t*C\nD\n", "C", "D", kAddChild,
     "+A\n\tB\n+D\n\t*C\n"},
    // Nothing moves in these; only step 6 may expand the parent.
    {"onto a node of its own subtree", "+A\n\t+B\n\t\tC\nD\n", "A", "C", kAddChild,
     "+A\n\t+B\n\t\tC\nD\n"},
    {"onto its own subtree, collapsed", "A\n\tB\n\t\tC\nD\n", "A", "B", kInsert,
     "A\n\tB\n\t\tC\nD\n"},
    {"add onto itself", "A\n\t+B\n\t\tC\n\tD\n", "B", "B", kAdd, "+A\n\t+B\n\t\tC\n\tD\n"},
    {"add child onto itself", "A\n\t+B\n\t\tC\n", "B", "B", kAddChild, "+A\n\t+B\n\t\tC\n"},
    {"insert before its own next sibling", "A\n\t+B\n\t\tC\n\tD\n", "B", "D", kInsert,
     "+A\n\t+B\n\t\tC\n\tD\n"},
    // Step 5 runs here: the node stays in its place but comes out collapsed.
    {"insert onto itself", "A\n\tX\n\t+B\n\t\tC\n", "B", "B", kInsert, "+A\n\tX\n\tB\n\t\tC\n"},
    {"a node left expanded by its deleted last child comes out collapsed",
     "+A\n\tB\n\tC\n\t\t+X\nD\n", "C", "D", kAddChild, "+A\n\tB\n+D\n\tC\n\t\tX\n"},
    {"the node itself left expanded by its deleted last child", "+A\n\t+B\n\tC\nD\n", "B", "D",
     kAdd, "+A\n\tC\nD\nB\n"},
    {"add onto the last sibling from the end", "A\n\tB\n\t+C\n\t\tX\n", "C", "B", kAdd,
     "+A\n\tB\n\tC\n\t\tX\n"},
};

class MoveToTest : public testing::TestWithParam<MoveCase> {};

TEST_P(MoveToTest, MovesAsTheAttachModeSays) {
  const MoveCase& c = GetParam();
  TTreeNodes outline;
  Build(outline, c.start);
  // Checks the notation first: if start did not come back unchanged, a later mismatch could not be
  // blamed on the move.
  ASSERT_EQ(Shape(outline, kSelection | kLeafFlags), c.start);
  TTreeNode* node = Find(outline, c.node);
  // Taken before the move, so that the pointer comparison below can tell a moved child from a copy
  // with the same text.
  TTreeNode* child = node->GetCount() ? node->GetItem(0) : nullptr;
  node->MoveTo(c.destination ? Find(outline, c.destination) : nullptr, c.mode);
  EXPECT_EQ(Shape(outline, kSelection | kLeafFlags), c.expected);
  // The same objects moved.
  EXPECT_EQ(Find(outline, c.node), node);
  if (child) {
    EXPECT_EQ(node->GetItem(0), child);
  }
  // Positions, counts and absolute indexes follow the new shape.
  int index = 0;
  for (TTreeNode* n = outline.GetFirstNode(); n; n = n->GetNext(), ++index) {
    EXPECT_EQ(outline.GetNodeFromIndex(index), n);
    TTreeNode* parent = n->GetParent();
    // Index() counts among siblings, so a root, which has no parent to ask, is looked up through
    // the outline.
    EXPECT_EQ(parent ? parent->GetItem(n->Index()) : outline.Root(n->Index()), n);
  }
  // The walk has counted the nodes it reached, so a node lost or counted twice shows up here.
  EXPECT_EQ(outline.GetCount(), index);
}

INSTANTIATE_TEST_SUITE_P(Moves, MoveToTest, testing::ValuesIn(kMoves),
                         [](const testing::TestParamInfo<MoveCase>& info) {
                           std::string name;
                           // googletest accepts only letters, digits and underscores here and
                           // needs distinct names: "add onto none" becomes add_onto_none, so two
                           // row names must differ in more than punctuation.
                           for (const char* p = info.param.name; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

TEST(MoveToErrorsTest, InsertWithoutDestinationIsRefused) {
  TTreeNodes outline;
  Build(outline, "A\nB\n");
  // Insert needs a node to stand before, whereas the two add modes take a null destination as the
  // end of the roots.
  EXPECT_THROW(Find(outline, "A")->MoveTo(nullptr, kInsert), std::invalid_argument);
  EXPECT_EQ(Shape(outline, kSelection | kLeafFlags), "A\nB\n");
}

}  // namespace
