// The flat model of the outline's visible rows: every change of the outline
// reaches it as the proper begin/end signals over the rows it shows or hides
// (checked by Qt's model tester and by persistent indexes that must stay on
// their nodes), whole branches, frozen batches and loads rebuild once, and
// edits are encoded exactly.
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <map>
#include <random>

#include "TreeViewTestSupport.h"
#include "VisibleWalk.h"
#include "toolkit/OutlineRows.h"

using Change = std::function<void(TTreeNodes&)>;
// This source has its own main and so builds as its own test program, which is why it declares the
// types and small helpers again.
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(std::string)

namespace {

// Eight nodes, of which seven are in sight once A's branch is opened: B stays closed and hides B1.
const char kFixture[] =
    "A\n"
    "\tA1\n"
    "\t\tA1a\n"
    "\tA2\n"
    "\tA3\n"
    "B\n"
    "\tB1\n"
    "C\n";

TTreeNode* N(TTreeNodes& nodes, const char* text) { return Find(nodes, text); }

// Counts of the model's structural signals.
struct SignalCounts {
  // Text changes are not watched here, so the "text" row below expects an empty string; the signal
  // for an edit is checked in editsAreTakenExactly.
  explicit SignalCounts(QAbstractItemModel* model)
      : inserted(model, &QAbstractItemModel::rowsInserted),
        removed(model, &QAbstractItemModel::rowsRemoved),
        moved(model, &QAbstractItemModel::rowsMoved),
        reset(model, &QAbstractItemModel::modelReset) {}
  // The order of the kinds is fixed. "insert*1 remove*1" does not say that the insert came first,
  // and where one row covers several steps the sequence is left to the model tester.
  QString Kinds() const {
    QStringList kinds;
    if (inserted.count()) kinds << QString("insert*%1").arg(inserted.count());
    if (removed.count()) kinds << QString("remove*%1").arg(removed.count());
    if (moved.count()) kinds << QString("move*%1").arg(moved.count());
    if (reset.count()) kinds << QString("reset*%1").arg(reset.count());
    return kinds.join(' ');
  }
  QSignalSpy inserted, removed, moved, reset;
};

// The nodes a walk of the outline finds in sight.
QList<TTreeNode*> VisibleNodes(const TTreeNodes& nodes) {
  // The walk is given only the outline, so it can serve as a yardstick in which the model has no
  // part.
  const std::vector<TTreeNode*> rows = VisibleWalk::Rows(nodes);
  return QList<TTreeNode*>(rows.begin(), rows.end());
}

// Reads the model the way a view does, row by row through index(), so a wrong row count shows up
// as a wrong list.
QList<TTreeNode*> Rows(const TOutlineRowsModel& model) {
  QList<TTreeNode*> rows;
  for (int row = 0; row < model.rowCount(); ++row) rows << model.NodeAt(model.index(row));
  return rows;
}

// The visible part of the outline as indented text.
QString DumpVisible(const TTreeNodes& nodes) {
  // Writes one tab per level, as the fixtures do. Comparing it with the model's dump therefore
  // checks the levels as well as the texts and their order.
  QString out;
  for (TTreeNode* node : VisibleNodes(nodes))
    out += QString(node->GetLevel(), '\t') +
           QString::fromUtf8(node->Text().data(), static_cast<qsizetype>(node->Text().size())) +
           '\n';
  return out;
}

}  // namespace

class OutlineRowsTest : public QObject {
  Q_OBJECT

 private slots:
  // The fixture starts with A's branch open and B closed: rows A A1 A1a A2
  // A3 B C. Each change gives the outline, and the signals the model sends.
  void followsEveryChange_data() {
    // The expected text is the whole outline, hidden nodes included. Which of them are rows is
    // worked out by the walk in the test itself.
    QTest::addColumn<Change>("change");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("kinds");
    auto row = [](const char* name, Change change, const char* expected, const char* kinds) {
      QTest::newRow(name) << change << QString(expected) << QString(kinds);
    };
    // For changes that only open, close or select: the outline's text stays the fixture.
    const char* same = kFixture;
    row(
        "add root", [](TTreeNodes& n) { n.Add(nullptr, "D"); },
        "A\n\tA1\n\t\tA1a\n\tA2\n\tA3\nB\n\tB1\nC\nD\n", "insert*1");
    row(
        "add after middle sibling goes last", [](TTreeNodes& n) { n.Add(N(n, "A2"), "X"); },
        "A\n\tA1\n\t\tA1a\n\tA2\n\tA3\n\tX\nB\n\tB1\nC\n", "insert*1");
    row(
        "first child of a leaf: out of sight", [](TTreeNodes& n) { n.AddChild(N(n, "C"), "C1"); },
        "A\n\tA1\n\t\tA1a\n\tA2\n\tA3\nB\n\tB1\nC\n\tC1\n", "");
    row(
        "child of a closed branch", [](TTreeNodes& n) { n.AddChild(N(n, "B"), "B2"); },
        "A\n\tA1\n\t\tA1a\n\tA2\n\tA3\nB\n\tB1\n\tB2\nC\n", "");
    // A1 and A1a are two rows here, not a row with a child, and must go as one run, rows 1 to 2,
    // in a single signal.
    row(
        "delete subtree", [](TTreeNodes& n) { N(n, "A1")->Delete(); },
        "A\n\tA2\n\tA3\nB\n\tB1\nC\n", "remove*1");
    row(
        "delete a node out of sight", [](TTreeNodes& n) { N(n, "B1")->Delete(); },
        "A\n\tA1\n\t\tA1a\n\tA2\n\tA3\nB\nC\n", "");
    // All five rows of A's branch, 0 to 4, leave with one signal.
    row(
        "delete root with everything", [](TTreeNodes& n) { N(n, "A")->Delete(); }, "B\n\tB1\nC\n",
        "remove*1");
    row(
        "up: insert before previous sibling",
        [](TTreeNodes& n) { N(n, "A3")->MoveTo(N(n, "A2"), TNodeAttachMode::naInsert); },
        "A\n\tA1\n\t\tA1a\n\tA3\n\tA2\nB\n\tB1\nC\n", "move*1");
    // Positions count visible rows, not siblings: A2 goes from row 3 to row 1, passing both A1 and
    // A1a.
    row(
        "up to the first place",
        [](TTreeNodes& n) { N(n, "A2")->MoveTo(N(n, "A1"), TNodeAttachMode::naInsert); },
        "A\n\tA2\n\tA1\n\t\tA1a\n\tA3\nB\n\tB1\nC\n", "move*1");
    // A moved node comes out closed.
    row(
        "down: insert before the sibling after next",
        [](TTreeNodes& n) { N(n, "A1")->MoveTo(N(n, "A3"), TNodeAttachMode::naInsert); },
        "A\n\tA2\n\tA1\n\t\tA1a\n\tA3\nB\n\tB1\nC\n", "remove*1 move*1");
    // A2 leaves row 3 for the place before B, position 5 counted before the move, and ends at row
    // 4.
    row(
        "down to the last place",
        [](TTreeNodes& n) { N(n, "A2")->MoveTo(N(n, "A3"), TNodeAttachMode::naAdd); },
        "A\n\tA1\n\t\tA1a\n\tA3\n\tA2\nB\n\tB1\nC\n", "move*1");
    // Closing A takes rows 1 to 4 away in one removal. What is left to move is the single row of
    // A, from row 0 to past C, where it ends at row 2.
    row(
        "root down to the last place",
        [](TTreeNodes& n) { N(n, "A")->MoveTo(N(n, "C"), TNodeAttachMode::naAdd); },
        "B\n\tB1\nC\nA\n\tA1\n\t\tA1a\n\tA2\n\tA3\n", "remove*1 move*1");
    // A1 loses its only child and closes first; the child then comes back
    // into sight in its new place.
    row(
        "left: out of the parent",
        [](TTreeNodes& n) { N(n, "A1a")->MoveTo(N(n, "A1"), TNodeAttachMode::naAdd); },
        "A\n\tA1\n\tA2\n\tA3\n\tA1a\nB\n\tB1\nC\n", "insert*1 remove*1");
    // A keeps other children and stays open, so only the row of A2 travels, from 3 to the end at
    // row 6.
    row(
        "left: to the roots",
        [](TTreeNodes& n) { N(n, "A2")->MoveTo(N(n, "A"), TNodeAttachMode::naAdd); },
        "A\n\tA1\n\t\tA1a\n\tA3\nB\n\tB1\nC\nA2\n", "move*1");
    // The rows stay where they are, one level deeper.
    row(
        "right: under the previous sibling",
        [](TTreeNodes& n) { N(n, "A2")->MoveTo(N(n, "A1"), TNodeAttachMode::naAddChild); },
        "A\n\tA1\n\t\tA1a\n\t\tA2\n\tA3\nB\n\tB1\nC\n", "");
    // B1 moves out of sight to out of sight; C opens to show it.
    row(
        "only child to another parent",
        [](TTreeNodes& n) { N(n, "B1")->MoveTo(N(n, "C"), TNodeAttachMode::naAddChild); },
        "A\n\tA1\n\t\tA1a\n\tA2\n\tA3\nB\nC\n\tB1\n", "insert*1");
    // B does not stay closed. A2 loses its row under A, and when B opens, A2 and B1 come into
    // sight together as one insert of two rows.
    row(
        "into a closed branch",
        [](TTreeNodes& n) { N(n, "A2")->MoveTo(N(n, "B1"), TNodeAttachMode::naInsert); },
        "A\n\tA1\n\t\tA1a\n\tA3\nB\n\tA2\n\tB1\nC\n", "insert*1 remove*1");
    row(
        "onto its own subtree changes nothing",
        [](TTreeNodes& n) { N(n, "A")->MoveTo(N(n, "A1a"), TNodeAttachMode::naAddChild); }, same,
        "");
    row(
        "the last sibling added last stays",
        [](TTreeNodes& n) { N(n, "A3")->MoveTo(N(n, "A3"), TNodeAttachMode::naAdd); }, same, "");
    // Opening only the node itself can be told as one run of new rows, here just B1.
    row(
        "open a branch", [](TTreeNodes& n) { N(n, "B")->Expand(false); }, same, "insert*1");
    row(
        "close a branch", [](TTreeNodes& n) { N(n, "A")->Collapse(false); }, same, "remove*1");
    row(
        "close a branch out of sight",
        [](TTreeNodes& n) {
          // With A closed first, A1 is out of sight and closing its whole branch shows or hides
          // nothing. The one removal comes from A.
          N(n, "A")->Collapse(false);
          N(n, "A1")->Collapse(true);
        },
        same, "remove*1");
    // Opening or closing a whole branch is told as a rebuild, even here, where B1 is the only row
    // to appear.
    row(
        "open a whole branch", [](TTreeNodes& n) { N(n, "B")->Expand(true); }, same, "reset*1");
    row(
        "close a whole branch", [](TTreeNodes& n) { N(n, "A")->Collapse(true); }, same, "reset*1");
    // All of A's branch is open already, so no flag changes and no rebuild may follow.
    row(
        "open an open branch again", [](TTreeNodes& n) { N(n, "A")->Expand(true); }, same, "");
    row(
        "selecting a node out of sight opens its branch",
        [](TTreeNodes& n) { N(n, "B1")->SetSelected(true); }, same, "insert*1");
    // A1 keeps its flag when its last child goes: the next child shows.
    row(
        "a flag outliving the last child",
        [](TTreeNodes& n) {
          N(n, "A1a")->Delete();
          n.AddChild(N(n, "A1"), "new");
        },
        "A\n\tA1\n\t\tnew\n\tA2\n\tA3\nB\n\tB1\nC\n", "insert*1 remove*1");
    row(
        "text", [](TTreeNodes& n) { N(n, "A2")->SetText("A2 renamed"); },
        "A\n\tA1\n\t\tA1a\n\tA2 renamed\n\tA3\nB\n\tB1\nC\n", "");
    row(
        "clear", [](TTreeNodes& n) { n.Clear(); }, "", "reset*1");
    row(
        "frozen load", [](TTreeNodes& n) { LoadOutline(n, "X\n\tY\nZ\n"); }, "X\n\tY\nZ\n",
        "reset*1");
    row(
        "frozen batch of every kind",
        [](TTreeNodes& n) {
          // The batch mixes new, deleted and moved nodes with a closed branch. All of it must wait
          // for the outer EndUpdate, and the root D added after the inner one belongs to the same
          // rebuild.
          n.BeginUpdate();
          n.BeginUpdate();
          n.AddChild(N(n, "C"), "C1");
          N(n, "A1")->Delete();
          N(n, "B")->MoveTo(N(n, "A"), TNodeAttachMode::naInsert);
          N(n, "A")->Collapse(false);
          n.EndUpdate();
          n.Add(nullptr, "D");
          n.EndUpdate();
        },
        "B\n\tB1\nA\n\tA2\n\tA3\nC\n\tC1\nD\n", "reset*1");
    row(
        "frozen flags only",
        [](TTreeNodes& n) {
          // No node is added, moved or deleted, but the visible rows do change, so flags alone
          // must also make the freeze end in a rebuild.
          n.BeginUpdate();
          N(n, "A")->Collapse(false);
          N(n, "B")->Expand(false);
          n.EndUpdate();
        },
        same, "reset*1");
    row(
        "frozen without a change",
        [](TTreeNodes& n) {
          n.BeginUpdate();
          n.EndUpdate();
        },
        same, "");
  }
  void followsEveryChange() {
    QFETCH(Change, change);
    QFETCH(QString, expected);
    QFETCH(QString, kinds);
    TTreeNodes nodes;
    LoadOutline(nodes, kFixture);
    N(nodes, "A")->Expand(true);
    TOutlineRowsModel model(nodes);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The expected signals hold only for this starting state: all eight nodes but B1. If the load
    // or Expand left other rows open, the test stops here rather than with misleading counts.
    QCOMPARE(model.rowCount(), 7);

    // A persistent index on every row must still name its node after the
    // change, on the node's new row; it goes with a row that left sight.
    std::map<TTreeNode*, QPersistentModelIndex> persistent;
    // Only rows in sight get a persistent index; hidden nodes have no row to keep.
    for (int row = 0; row < model.rowCount(); ++row)
      persistent[model.NodeAt(model.index(row))] = QPersistentModelIndex(model.index(row));

    SignalCounts counts(&model);
    change(nodes);
    QCOMPARE(counts.Kinds(), kinds);
    QCOMPARE(DumpOutline(nodes), expected);
    // Compares the nodes themselves first, then their texts and levels. A row that only gets
    // deeper, as in "right: under the previous sibling", sends no structural signal but must still
    // be dumped at its new level.
    QCOMPARE(Rows(model), VisibleNodes(nodes));
    QCOMPARE(DumpModel(model), DumpVisible(nodes));
    if (counts.reset.count()) return;  // a rebuild lets go of persistent indexes
    const QList<TTreeNode*> visible = VisibleNodes(nodes);
    for (const auto& [node, index] : persistent) {
      // A node may be in sight again and still have lost its index: A1a, when moved out of A1, is
      // removed and then inserted as a new row. That is accepted only if rows were removed. The
      // search compares addresses alone, so nodes deleted by the change are not followed.
      if (!visible.contains(node) || (!index.isValid() && counts.removed.count())) {
        QVERIFY(!index.isValid());
        continue;
      }
      QCOMPARE(model.NodeAt(index), node);
      QCOMPARE(index.row(), visible.indexOf(node));
      // IndexOf must build an index equal to the one Qt kept up to date, which covers the stored
      // node as well as the row.
      QCOMPARE(model.IndexOf(node), QModelIndex(index));
    }
  }

  // Random editing of a larger outline, with Qt's model tester watching
  // every signal: the rows always are the nodes in sight, in order.
  void followsRandomEditing() {
    for (unsigned seed = 1; seed <= 12; ++seed) {
      // The standard fixes the numbers mt19937 gives for a seed, so a failing seed and step can be
      // run again.
      std::mt19937 random(seed);
      // Gives 0 to n - 1. A zero n would divide by zero, which is why the node picks are guarded
      // by the count.
      auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
      TTreeNodes nodes;
      TOutlineRowsModel model(nodes);
      QAbstractItemModelTester tester(&model,
                                      QAbstractItemModelTester::FailureReportingMode::QtTest);
      // The roots are added with the model already attached, so these inserts are watched too.
      for (int i = 0; i < 8; ++i) nodes.Add(nullptr, "r" + std::to_string(i));
      for (int step = 0; step < 400; ++step) {
        const int count = nodes.GetCount();
        TTreeNode* node = count ? nodes.GetNodeFromIndex(pick(count)) : nullptr;
        TTreeNode* other = count ? nodes.GetNodeFromIndex(pick(count)) : nullptr;
        // An empty outline offers no node to act on. Case 0 with a null node then adds a new root,
        // and the run goes on.
        switch (node ? pick(11) : 0) {
          case 0:
            nodes.Add(node, "n" + std::to_string(step));
            break;
          // Two of the eleven cases add children, and two move nodes, so the outline tends to grow
          // deeper and gets moved about often.
          case 1:
          case 2:
            nodes.AddChild(node, "c" + std::to_string(step));
            break;
          case 3:
            // Deleting takes the whole subtree, so the limit slows the shrinking but sets no lower
            // bound. Both picked pointers may be dead afterwards; each step picks anew.
            if (count > 6) node->Delete();
            break;
          case 4:
            node->Expand(false);
            break;
          case 5:
            node->Collapse(false);
            break;
          case 6:
            pick(2) ? node->Expand(true) : node->Collapse(true);
            break;
          case 7:
            node->SetSelected(true);
            break;
          case 8:
          case 9: {
            const TNodeAttachMode modes[] = {TNodeAttachMode::naAdd, TNodeAttachMode::naAddChild,
                                             TNodeAttachMode::naInsert};
            // The target may be the node itself or lie inside its own branch, so moves that must
            // change nothing are tried as well.
            node->MoveTo(other, modes[pick(3)]);
            break;
          }
          case 10:
            node->SetText("t" + std::to_string(step));
            break;
        }
        QCOMPARE(Rows(model), VisibleNodes(nodes));
        // The model tester records failures from its own slots and does not leave this function,
        // so the loop asks for them after each step and names the seed and step.
        if (QTest::currentTestFailed()) {
          qWarning("seed %u step %d", seed, step);
          return;
        }
      }
    }
  }

  // The model remembers the rows it was last asked for, with their levels:
  // after every change, rows read in any order (down, up, far apart) are
  // still the nodes in sight, at their levels, in a deep outline whose
  // branches move between levels.
  void rowsReadInAnyOrderFollowChanges() {
    for (unsigned seed = 1; seed <= 8; ++seed) {
      std::mt19937 random(seed);
      auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
      TTreeNodes nodes;
      TOutlineRowsModel model(nodes);
      QAbstractItemModelTester tester(&model,
                                      QAbstractItemModelTester::FailureReportingMode::QtTest);
      TTreeNode* parent = nullptr;
      for (int level = 0; level < 40; ++level) {
        // The first parent is null, so d0 is a root and each further node hangs under the one
        // before it. With a sibling added at levels 0, 3, 6 and so on up to 39, that makes 40 + 14
        // = 54 nodes.
        parent = nodes.AddChild(parent, "d" + std::to_string(level));
        if (level % 3 == 0) nodes.Add(parent, "s" + std::to_string(level));
      }
      nodes.GetFirstNode()->Expand(true);
      // Looks a row up both ways, from row to node and from node to row, so that whatever the
      // model remembers from one question is put to the test by the next.
      auto check = [&](int row) {
        const QList<TTreeNode*> visible = VisibleNodes(nodes);
        const QModelIndex index = model.index(row);
        // The row may be one past the end. value() then gives null, and NodeAt must do the same
        // for the invalid index.
        QCOMPARE(model.NodeAt(index), visible.value(row));
        if (!index.isValid()) return;
        const int level = visible[row]->GetLevel();
        QCOMPARE(model.LevelOf(index), level);
        QCOMPARE(index.data(TOutlineRowsModel::LevelRole).toInt(), level);
        QCOMPARE(model.IndexOf(visible[row]).row(), row);
        QCOMPARE(model.LevelOf(model.IndexOf(visible[row])), level);
        // Any node, in sight or not, has the row the outline gives it.
        TTreeNode* any = nodes.GetNodeFromIndex(pick(nodes.GetCount()));
        // For a node out of sight the index is invalid and its row is -1, so the outline must
        // answer -1 as well.
        QCOMPARE(model.IndexOf(any).row(), nodes.VisibleRowOf(any));
      };
      for (int step = 0; step < 300; ++step) {
        const int count = nodes.GetCount();
        TTreeNode* node = count ? nodes.GetNodeFromIndex(pick(count)) : nullptr;
        TTreeNode* other = count ? nodes.GetNodeFromIndex(pick(count)) : nullptr;
        switch (node ? pick(9) : 0) {
          case 0:
            nodes.Add(node, "n" + std::to_string(step));
            break;
          case 1:
            nodes.AddChild(node, "c" + std::to_string(step));
            break;
          case 2:
            if (count > 10) node->Delete();
            break;
          case 3:
            pick(2) ? node->Expand(false) : node->Collapse(false);
            break;
          case 4:
            pick(2) ? node->Expand(true) : node->Collapse(true);
            break;
          case 5:
            node->SetSelected(true);
            break;
          case 6:
          case 7: {
            const TNodeAttachMode modes[] = {TNodeAttachMode::naAdd, TNodeAttachMode::naAddChild,
                                             TNodeAttachMode::naInsert};
            node->MoveTo(other, modes[pick(3)]);
            // A moved node may end up in a closed branch. Selecting it opens the branches above
            // it, so rows at changed levels are in sight for the checks below.
            if (pick(2)) node->SetSelected(true);  // and open the way to it again
            break;
          }
          case 8:
            // Under the freeze the model hears of the move and the opened branches only as a
            // rebuild, so rows remembered from before it must not be used again.
            nodes.BeginUpdate();
            node->MoveTo(other, TNodeAttachMode::naAddChild);
            node->SetSelected(true);
            nodes.EndUpdate();
            break;
        }
        const int rows = model.rowCount();
        QCOMPARE(rows, nodes.VisibleCount());
        // May equal the row count. The downward loop then reads nothing and the upward one starts
        // just past the end.
        const int from = pick(rows + 1);
        // Reads a stretch down, then back up, then jumps. With 20 rows and a start at 15 it asks
        // for rows 15 to 19, then 15 down to 3, then four places at random.
        for (int row = from; row < std::min(rows, from + 12); ++row) check(row);
        for (int row = from; row >= std::max(0, from - 12); --row) check(row);
        for (int i = 0; i < 4; ++i) check(pick(rows + 1));
        // A QCOMPARE that fails inside the check lambda returns only from the lambda, so the loops
        // run on and the failure is picked up here.
        if (QTest::currentTestFailed()) {
          qWarning("seed %u step %d", seed, step);
          return;
        }
      }
    }
  }

  // A load that stops with an error still closes its rebuild, and the model
  // shows the nodes read so far.
  void failedFrozenLoadStillRebuilds() {
    TTreeNodes nodes;
    LoadOutline(nodes, kFixture);
    TOutlineRowsModel model(nodes);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy aboutToReset(&model, &QAbstractItemModel::modelAboutToBeReset);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QVERIFY_THROWS_EXCEPTION(EOutlineError, LoadOutline(nodes, "X\n\tY\n\t\t\t\tZ\nW\n"));
    QCOMPARE(aboutToReset.count(), 1);
    QCOMPARE(reset.count(), 1);
    QCOMPARE(DumpOutline(nodes), QString("X\n\tY\n"));
    // Y was read, but X is closed, so the outline has two nodes and the model one row.
    QCOMPARE(DumpModel(model), QString("X\n"));
    nodes.Add(nullptr, "after");  // and the model follows single changes again
    // After the failed load, opening X must again arrive as a single change that shows Y between
    // the two roots.
    nodes.GetFirstNode()->Expand(false);
    QCOMPARE(DumpModel(model), QString("X\n\tY\nafter\n"));
  }

  void editsAreTakenExactly_data() {
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<std::string>("bytes");
    const int u8 = static_cast<int>(TTextEncoding::Utf8);
    const int cp = static_cast<int>(TTextEncoding::Windows1251);
    QTest::newRow("empty") << u8 << QString("") << true << std::string();
    QTest::newRow("spaces kept") << u8 << QString("  a b  ") << true << std::string("  a b  ");
    QTest::newRow("utf8 russian") << u8 << QStringLiteral("Узел") << true
                                  << std::string("\xD0\xA3\xD0\xB7\xD0\xB5\xD0\xBB");
    QTest::newRow("1251 russian") << cp << QStringLiteral("Узел") << true
                                  << std::string("\xD3\xE7\xE5\xEB");
    // One character without a Windows-1251 code is enough to refuse the whole text; the node keeps
    // "old" and no signal is sent.
    QTest::newRow("1251 refuses cjk")
        << cp << QStringLiteral("Узел 日") << false << std::string("old");
  }
  void editsAreTakenExactly() {
    QFETCH(int, encoding);
    QFETCH(QString, typed);
    QFETCH(bool, taken);
    QFETCH(std::string, bytes);
    TTreeNodes nodes;
    // Takes row 0, so the edited node sits at row 1 and a signal that named the wrong row would be
    // noticed.
    nodes.Add(nullptr, "first");
    TTreeNode* node = nodes.Add(nullptr, "old");
    TOutlineRowsModel model(nodes);
    model.SetEncoding(static_cast<TTextEncoding>(encoding));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QCOMPARE(model.setData(model.IndexOf(node), typed), taken);
    QCOMPARE(std::string(node->Text()), bytes);
    QCOMPARE(changed.count(), taken ? 1 : 0);
    // A refused edit sent no signal, so there is no first entry for the next check to read.
    if (!taken) return;
    QCOMPARE(changed.at(0).at(0).value<QModelIndex>().row(), 1);  // the node's own row
    QCOMPARE(model.IndexOf(node).data().toString(), typed);
  }

  // Bytes that do not decode cleanly are kept when the text is left as shown.
  void unchangedTextKeepsItsBytes() {
    TTreeNodes nodes;
    const std::string broken("ab\xFF");
    TTreeNode* node = nodes.Add(nullptr, broken);
    TOutlineRowsModel model(nodes);
    const QModelIndex index = model.IndexOf(node);
    // Storing what was just read must report success and yet leave the bytes alone, because the
    // shown text cannot be turned back into the byte FF.
    QVERIFY(model.setData(index, index.data(Qt::EditRole)));
    QCOMPARE(std::string(node->Text()), broken);
  }

  void decorationIsAskedEveryTime() {
    TTreeNodes nodes;
    LoadOutline(nodes, kFixture);
    // A1 has a row, and with it a valid index, only while A is open.
    N(nodes, "A")->Expand(false);
    TOutlineRowsModel model(nodes);
    QList<TTreeNode*> asked;
    model.Decoration = [&](TTreeNode* node) {
      asked << node;
      return QIcon();
    };
    const QModelIndex a1 = model.IndexOf(N(nodes, "A1"));
    a1.data(Qt::DecorationRole);
    a1.data(Qt::DecorationRole);
    a1.data(Qt::DisplayRole);
    QCOMPARE(asked, (QList<TTreeNode*>{N(nodes, "A1"), N(nodes, "A1")}));
  }

  // A node out of sight has no row, but its index still names it.
  void nodesOutOfSightHaveNoRow() {
    TTreeNodes nodes;
    LoadOutline(nodes, kFixture);
    TOutlineRowsModel model(nodes);
    // Nothing was opened, so the rows are just A, B and C. The index of A1a has no valid row but
    // still carries its node, so isValid() tells whether a node is in sight and NodeAt tells which
    // node it is.
    const QModelIndex hidden = model.IndexOf(N(nodes, "A1a"));
    QVERIFY(!hidden.isValid());
    QCOMPARE(model.NodeAt(hidden), N(nodes, "A1a"));
    QCOMPARE(model.IndexOf(N(nodes, "C")).row(), 2);
    // One past the last row gives the plain empty index, unlike the index of a hidden node, which
    // names something.
    QCOMPARE(model.index(3), QModelIndex());
  }
};

QTEST_GUILESS_MAIN(OutlineRowsTest)
#include "OutlineRowsTest.moc"
