// The enabling rules, the moves and the node pictures on the outline alone,
// each case an outline before and after, written as indented text.
#include <QtTest>

#include "OutlineShape.h"
#include "main/MoveRules.h"

using namespace MoveRules;
using OutlineShape::At;
using OutlineShape::Build;
using OutlineShape::Shape;

// Checks the functions that enable moves, carry them out, list the targets of a move to the right
// and choose a node's picture. Outlines are text with one node per line, a tab per level and a
// leading plus for an expanded node. Build turns that text into nodes, and Shape turns nodes back
// into text for comparison. Rows name a node by absolute index, counted from 0 down the lines
// whatever their depth. The tests build their nodes in a local TTreeNodes, so no row depends on
// another.
class MoveRulesTest : public QObject {
  Q_OBJECT

 private slots:
  void rules_data();
  void rules();
  void moves_data();
  void moves();
  void candidates_data();
  void candidates();
  void pictures();
};

// In these rows up and down need a sibling on that side, left needs a parent and expand needs
// children, while right needs no more than a selected node.
void MoveRulesTest::rules_data() {
  QTest::addColumn<QString>("outline");
  QTest::addColumn<int>("selected");     // absolute index, -1 for none
  QTest::addColumn<QString>("enabled");  // U D L R E: up, down, left, right, expand / collapse

  QTest::newRow("empty outline") << "" << -1 << "-----";
  QTest::newRow("nothing selected") << "A\nB\nC" << -1 << "-----";
  QTest::newRow("first of three roots") << "A\nB\nC" << 0 << "-D-R-";
  QTest::newRow("second of three roots") << "A\nB\nC" << 1 << "UD-R-";
  QTest::newRow("last of three roots") << "A\nB\nC" << 2 << "U--R-";
  // R is on though there is no sibling to move under: candidates_data expects an empty list for
  // this same outline. An enabled right move therefore does not promise a target.
  QTest::newRow("only root") << "A" << 0 << "---R-";
  QTest::newRow("only child") << "P\n\tA" << 1 << "--LR-";
  QTest::newRow("collapsed parent") << "P\n\tA" << 0 << "---RE";
  // Gives the same letters as the collapsed parent, because E depends on having children and not
  // on the expanded flag.
  QTest::newRow("expanded parent") << "+P\n\tA" << 0 << "---RE";
  // Index 2 is B: A before it gives U, C after it gives D, the parent P gives L, and B1 gives E.
  QTest::newRow("middle child with children") << "+P\n\tA\n\tB\n\t\tB1\n\tC" << 2 << "UDLRE";
}

void MoveRulesTest::rules() {
  QFETCH(QString, outline);
  QFETCH(int, selected);
  TTreeNodes nodes;
  Build(nodes, outline);
  const TTreeNode* node = At(nodes, selected);
  QFETCH(QString, enabled);
  // Letters are appended in the order the column documents, with a dash holding the place of a
  // disabled command, so the position tells which rule differs.
  QString actual;
  actual += CanMoveUp(node) ? 'U' : '-';
  actual += CanMoveDown(node) ? 'D' : '-';
  actual += CanMoveLeft(node) ? 'L' : '-';
  actual += CanMoveRight(node) ? 'R' : '-';
  actual += CanExpandFully(node) ? 'E' : '-';
  QCOMPARE(actual, enabled);
}

void MoveRulesTest::moves_data() {
  QTest::addColumn<QString>("before");
  QTest::addColumn<int>("selected");
  QTest::addColumn<QString>(
      "command");  // up, down, left, or right:K for the K-th line of the dialog
  QTest::addColumn<QString>("after");

  QTest::newRow("up: second of three becomes first") << "A\nB\nC" << 1 << "up"
                                                     << "B\nA\nC";
  QTest::newRow("up: last child") << "+P\n\tA\n\tB" << 2 << "up"
                                  << "+P\n\tB\n\tA";
  // Both B and the nested B2 lose their plus, so the collapse reaches below the moved node itself.
  QTest::newRow("up: carries its expanded subtree, collapsed")
      << "A\n+B\n\tB1\n\t+B2\n\t\tB21\nC" << 1 << "up"
      << "B\n\tB1\n\tB2\n\t\tB21\nA\nC";
  // With four roots, landing after the next one differs from landing at the end: A must stop
  // before C.
  QTest::newRow("down: first of four goes after the next") << "A\nB\nC\nD" << 0 << "down"
                                                           << "B\nA\nC\nD";
  // Here no node follows the one being passed, so there is nothing to insert before and B has to
  // become the last sibling.
  QTest::newRow("down: last but one becomes last") << "A\nB\nC" << 1 << "down"
                                                   << "A\nC\nB";
  QTest::newRow("down: among children") << "+P\n\tA\n\tB\nQ" << 1 << "down"
                                        << "+P\n\tB\n\tA\nQ";
  QTest::newRow("down: carries its subtree") << "+A\n\tA1\n\t\tA11\nB" << 0 << "down"
                                             << "B\nA\n\tA1\n\t\tA11";
  // A goes after R, the last root, and not directly after its old parent P.
  QTest::newRow("left: child of the first root becomes the last root")
      << "+P\n\tA\n\tX\nQ\nR" << 1 << "left"
      << "+P\n\tX\nQ\nR\nA";
  QTest::newRow("left: child of the last root lands right after it")
      << "Q\n+P\n\tA\n\tX" << 2 << "left"
      << "Q\n+P\n\tX\nA";
  // P loses its plus together with its only child.
  QTest::newRow("left: only child leaves its parent childless") << "+P\n\tA\nQ" << 1 << "left"
                                                                << "P\nQ\nA";
  // Index 2 is A. It rises one level only, becoming the last child of R behind S, and does not
  // become a root.
  QTest::newRow("left: to the end of the grandparent's children")
      << "+R\n\t+P\n\t\tA\n\t\tB\n\tS" << 2 << "left"
      << "+R\n\t+P\n\t\tB\n\tS\n\tA";
  QTest::newRow("left: carries its expanded subtree, collapsed")
      << "+P\n\t+A\n\t\tA1" << 1 << "left"
      << "P\nA\n\tA1";
  QTest::newRow("right: under a leaf, which is expanded") << "A\nB\nC" << 2 << "right:0"
                                                          << "+A\n\tC\nB";
  QTest::newRow("right: last child of a collapsed sibling") << "A\n\tA1\nB" << 2 << "right:0"
                                                            << "+A\n\tA1\n\tB";
  QTest::newRow("right: under the second of two equal texts") << "X\nN\nX" << 1 << "right:1"
                                                              << "X\n+X\n\tN";
  QTest::newRow("right: among children, subtree collapsed")
      << "+P\n\tA\n\t+B\n\t\tB1" << 2 << "right:0"
      << "+P\n\t+A\n\t\tB\n\t\t\tB1";
}

void MoveRulesTest::moves() {
  QFETCH(QString, before);
  QFETCH(int, selected);
  QFETCH(QString, command);
  QFETCH(QString, after);
  TTreeNodes nodes;
  Build(nodes, before);
  TTreeNode* node = At(nodes, selected);
  // The move has to keep the selection, so the node must be selected before the command runs.
  node->SetSelected(true);
  const int count = nodes.GetCount();
  // An own copy of the text, taken before the move, so that the later comparison is not between
  // the node and itself.
  const std::string text(node->Text());

  if (command == QLatin1String("up")) {
    QVERIFY(CanMoveUp(node));
    MoveUp(node);
  } else if (command == QLatin1String("down")) {
    QVERIFY(CanMoveDown(node));
    MoveDown(node);
  } else if (command == QLatin1String("left")) {
    QVERIFY(CanMoveLeft(node));
    MoveLeft(node);
  } else {
    QVERIFY(CanMoveRight(node));
    const auto lines = LowerLevelCandidates(nodes, node);
    // The part after the colon is the zero-based dialog line: "right:1" gives 1.
    const auto line = static_cast<std::size_t>(command.section(QLatin1Char(':'), 1).toInt());
    // QVERIFY leaves the test on failure, so a bad line number in a row never indexes past the end
    // of the list.
    QVERIFY(line < lines.size());
    MoveRight(node, lines[line]);
  }

  QCOMPARE(Shape(nodes), after);
  // The same node moved, still selected, none lost.
  QCOMPARE(nodes.GetSelection(), node);
  QCOMPARE(std::string(node->Text()), text);
  QCOMPARE(nodes.GetCount(), count);
}

// Candidates are the node's siblings in outline order, without the node itself.
void MoveRulesTest::candidates_data() {
  QTest::addColumn<QString>("outline");
  QTest::addColumn<int>("selected");
  QTest::addColumn<QList<int>>("lines");  // absolute indexes of the nodes, in line order

  QTest::newRow("only root") << "A" << 0 << QList<int>{};
  QTest::newRow("only child") << "P\n\tA" << 1 << QList<int>{};
  QTest::newRow("roots without the node") << "A\n\tA1\nB\nC\n\tC1" << 2 << QList<int>{0, 3};
  // C at index 4 may go under A (1) or B (3). A1 (2) is a grandchild of P, and Q (5) is on another
  // level.
  QTest::newRow("children in order, not grandchildren")
      << "P\n\tA\n\t\tA1\n\tB\n\tC\nQ" << 4 << QList<int>{1, 3};
  QTest::newRow("equal texts each carry their own node")
      << "X\nN\nX\nX" << 1 << QList<int>{0, 2, 3};
  QTest::newRow("first child") << "P\n\tA\n\tB\n\tC" << 1 << QList<int>{2, 3};
}

// Node pointers are compared, not texts, so a list holding the wrong one of two equal texts fails.
// The order counts too, since a dialog line is used as an index into this list.
void MoveRulesTest::candidates() {
  QFETCH(QString, outline);
  QFETCH(int, selected);
  QFETCH(QList<int>, lines);
  TTreeNodes nodes;
  Build(nodes, outline);
  QList<TTreeNode*> expected;
  for (int index : lines) expected << nodes.GetNodeFromIndex(index);
  const auto actual = LowerLevelCandidates(nodes, At(nodes, selected));
  QCOMPARE(QList<TTreeNode*>(actual.begin(), actual.end()), expected);
}

// Picture 0 is a node without children, 1 a collapsed parent and 2 an expanded one. The steps
// build on each other, because the same three nodes are changed throughout.
void MoveRulesTest::pictures() {
  TTreeNodes nodes;
  Build(nodes, "P\n\tA\nQ");
  TTreeNode* p = nodes.GetNodeFromIndex(0);
  TTreeNode* a = nodes.GetNodeFromIndex(1);
  TTreeNode* q = nodes.GetNodeFromIndex(2);
  QCOMPARE(NodePicture(a), 0);
  QCOMPARE(NodePicture(p), 1);
  // P has to be open before it loses A, so that the 0 expected after the move shows that having no
  // children outweighs having been expanded.
  p->Expand(false);
  QCOMPARE(NodePicture(p), 2);
  // Gaining a first child by a move shows the new parent open.
  MoveRight(a, q);
  QCOMPARE(NodePicture(p), 0);
  QCOMPARE(NodePicture(q), 2);
  q->Collapse(false);
  QCOMPARE(NodePicture(q), 1);
  // Losing the last child by deletion: a leaf again, whatever its flag says.
  q->Expand(false);
  a->Delete();
  QCOMPARE(NodePicture(q), 0);
}

Q_DECLARE_METATYPE(TTreeNode*)
QTEST_APPLESS_MAIN(MoveRulesTest)
#include "MoveRulesTest.moc"
