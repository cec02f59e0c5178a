// The item model over the outline: every change of the outline reaches the
// model as the proper begin/end signals (checked by Qt's model tester and by
// persistent indexes that must stay on their nodes), frozen batches rebuild
// once, and edits are encoded exactly.
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <map>

#include "toolkit/OutlineModel.h"
#include "TreeViewTestSupport.h"

using Change = std::function<void(TTreeNodes&)>;
// QTest's data table carries values as QVariant, so a type used in addColumn and QFETCH must first
// be known to the meta-type system. The macro has to stand at global scope, outside the unnamed
// namespace below.
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(std::string)

namespace {

// One tab is one level: roots A, B and C, with A1a the deepest at level 2. The tests look nodes up
// by text, so each text occurs once.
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
  // The spies connect here and hear nothing sent earlier. Build this after the model is set up and
  // right before the change under test.
  explicit SignalCounts(QAbstractItemModel* model)
      : inserted(model, &QAbstractItemModel::rowsInserted),
        removed(model, &QAbstractItemModel::rowsRemoved),
        moved(model, &QAbstractItemModel::rowsMoved),
        reset(model, &QAbstractItemModel::modelReset),
        changed(model, &QAbstractItemModel::dataChanged) {}
  // Lists the kinds in a fixed order, not in the order they were sent, and leaves out those with a
  // zero count. One move gives "move*1", and no signal at all gives an empty string.
  QString Kinds() const {
    QStringList kinds;
    if (inserted.count()) kinds << QString("insert*%1").arg(inserted.count());
    if (removed.count()) kinds << QString("remove*%1").arg(removed.count());
    if (moved.count()) kinds << QString("move*%1").arg(moved.count());
    if (reset.count()) kinds << QString("reset*%1").arg(reset.count());
    if (changed.count()) kinds << QString("data*%1").arg(changed.count());
    return kinds.join(' ');
  }
  QSignalSpy inserted, removed, moved, reset, changed;
};

}  // namespace

class OutlineModelTest : public QObject {
  Q_OBJECT

 private slots:
  // The table is built before any outline exists, so a change captures nothing and finds its nodes
  // by text when it runs.
  void followsEveryChange_data() {
    QTest::addColumn<Change>("change");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("kinds");
    // The parameter type Change turns each lambda into the std::function type the column declares;
    // a bare lambda has a type of its own and would not fit the column.
    auto row = [](const char* name, Change change, const char* expected, const char* kinds) {
      QTest::newRow(name) << change << QString(expected) << QString(kinds);
    };
    row(
        "add root", [](TTreeNodes& n) { n.Add(nullptr, "D"); },
        "A\n\tA1\n\t\tA1a\n\tA2\n\tA3\nB\n\tB1\nC\nD\n", "insert*1");
    // The node passed to Add only names the sibling group: X lands after A3, not right after A2.
    row(
        "add after middle sibling goes last", [](TTreeNodes& n) { n.Add(N(n, "A2"), "X"); },
        "A\n\tA1\n\t\tA1a\n\tA2\n\tA3\n\tX\nB\n\tB1\nC\n", "insert*1");
    row(
        "first child of a leaf", [](TTreeNodes& n) { n.AddChild(N(n, "C"), "C1"); },
        "A\n\tA1\n\t\tA1a\n\tA2\n\tA3\nB\n\tB1\nC\n\tC1\n", "insert*1");
    // A1a goes along with A1 without a signal of its own, since removing a row takes everything
    // under it.
    row(
        "delete subtree", [](TTreeNodes& n) { N(n, "A1")->Delete(); },
        "A\n\tA2\n\tA3\nB\n\tB1\nC\n", "remove*1");
    row(
        "delete only child", [](TTreeNodes& n) { N(n, "B1")->Delete(); },
        "A\n\tA1\n\t\tA1a\n\tA2\n\tA3\nB\nC\n", "remove*1");
    row(
        "delete root with everything", [](TTreeNodes& n) { N(n, "A")->Delete(); }, "B\n\tB1\nC\n",
        "remove*1");
    row(
        "up: insert before previous sibling",
        [](TTreeNodes& n) { N(n, "A3")->MoveTo(N(n, "A2"), TNodeAttachMode::naInsert); },
        "A\n\tA1\n\t\tA1a\n\tA3\n\tA2\nB\n\tB1\nC\n", "move*1");
    row(
        "up to the first place",
        [](TTreeNodes& n) { N(n, "A2")->MoveTo(N(n, "A1"), TNodeAttachMode::naInsert); },
        "A\n\tA2\n\tA1\n\t\tA1a\n\tA3\nB\n\tB1\nC\n", "move*1");
    // Qt counts the destination of a move before the row is taken out. A1 goes from row 0 to
    // before row 2 and ends at row 1, so downward moves under one parent need cases of their own.
    row(
        "down: insert before the sibling after next",
        [](TTreeNodes& n) { N(n, "A1")->MoveTo(N(n, "A3"), TNodeAttachMode::naInsert); },
        "A\n\tA2\n\tA1\n\t\tA1a\n\tA3\nB\n\tB1\nC\n", "move*1");
    // Here the destination lies past the last sibling: A2 leaves row 1 for position 3 and ends at
    // row 2.
    row(
        "down to the last place",
        [](TTreeNodes& n) { N(n, "A2")->MoveTo(N(n, "A3"), TNodeAttachMode::naAdd); },
        "A\n\tA1\n\t\tA1a\n\tA3\n\tA2\nB\n\tB1\nC\n", "move*1");
    row(
        "root down to the last place",
        [](TTreeNodes& n) { N(n, "A")->MoveTo(N(n, "C"), TNodeAttachMode::naAdd); },
        "B\n\tB1\nC\nA\n\tA1\n\t\tA1a\n\tA2\n\tA3\n", "move*1");
    // With naAdd the target again names only the sibling group: A1a becomes the last child of A,
    // at row 3, not the neighbour of A1.
    row(
        "left: out of the parent",
        [](TTreeNodes& n) { N(n, "A1a")->MoveTo(N(n, "A1"), TNodeAttachMode::naAdd); },
        "A\n\tA1\n\tA2\n\tA3\n\tA1a\nB\n\tB1\nC\n", "move*1");
    row(
        "left: to the roots",
        [](TTreeNodes& n) { N(n, "A2")->MoveTo(N(n, "A"), TNodeAttachMode::naAdd); },
        "A\n\tA1\n\t\tA1a\n\tA3\nB\n\tB1\nC\nA2\n", "move*1");
    row(
        "right: under the previous sibling",
        [](TTreeNodes& n) { N(n, "A2")->MoveTo(N(n, "A1"), TNodeAttachMode::naAddChild); },
        "A\n\tA1\n\t\tA1a\n\t\tA2\n\tA3\nB\n\tB1\nC\n", "move*1");
    // Both ends are edge cases: B is left without children and C gets its first one, yet it must
    // remain a single move.
    row(
        "only child to another parent",
        [](TTreeNodes& n) { N(n, "B1")->MoveTo(N(n, "C"), TNodeAttachMode::naAddChild); },
        "A\n\tA1\n\t\tA1a\n\tA2\n\tA3\nB\nC\n\tB1\n", "move*1");
    // A node cannot go under its own descendant. The call must leave the outline as it was and
    // send nothing, not even a begin without an end.
    row(
        "onto its own subtree changes nothing",
        [](TTreeNodes& n) { N(n, "A")->MoveTo(N(n, "A1a"), TNodeAttachMode::naAddChild); },
        kFixture, "");
    row(
        "the last sibling added last stays",
        [](TTreeNodes& n) { N(n, "A3")->MoveTo(N(n, "A3"), TNodeAttachMode::naAdd); }, kFixture,
        "");
    row(
        "text", [](TTreeNodes& n) { N(n, "A2")->SetText("A2 renamed"); },
        "A\n\tA1\n\t\tA1a\n\tA2 renamed\n\tA3\nB\n\tB1\nC\n", "data*1");
    row(
        "clear", [](TTreeNodes& n) { n.Clear(); }, "", "reset*1");
    row(
        "frozen load", [](TTreeNodes& n) { LoadOutline(n, "X\n\tY\nZ\n"); }, "X\n\tY\nZ\n",
        "reset*1");
    row(
        "frozen batch of every kind",
        [](TTreeNodes& n) {
          // Freezes nest, so the batch counts as one until the outer EndUpdate.
          n.BeginUpdate();
          n.BeginUpdate();
          n.AddChild(N(n, "C"), "C1");
          N(n, "A1")->Delete();
          N(n, "B")->MoveTo(N(n, "A"), TNodeAttachMode::naInsert);
          // This closes only the inner freeze. The root added next is still part of the batch; a
          // rebuild here would make the count reset*2 or add an insert.
          n.EndUpdate();
          n.Add(nullptr, "D");
          n.EndUpdate();
        },
        "B\n\tB1\nA\n\tA2\n\tA3\nC\n\tC1\nD\n", "reset*1");
    row(
        "frozen without a change",
        [](TTreeNodes& n) {
          // A freeze that saw no change must not cost a rebuild, which would drop the persistent
          // indexes for nothing.
          n.BeginUpdate();
          n.EndUpdate();
        },
        kFixture, "");
  }
  void followsEveryChange() {
    QFETCH(Change, change);
    QFETCH(QString, expected);
    QFETCH(QString, kinds);
    TTreeNodes nodes;
    LoadOutline(nodes, kFixture);
    N(nodes, "A")->Expand(true);
    TOutlineModel model(nodes);
    // The tester listens to the model's signals and checks its consistency on each one, reporting
    // into the running test. Declared after the model, it is destroyed before it.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    // A persistent index on every node must still name it after the change.
    std::map<TTreeNode*, QPersistentModelIndex> persistent;
    for (TTreeNode* node = nodes.GetFirstNode(); node; node = node->GetNext())
      persistent[node] = QPersistentModelIndex(model.IndexOf(node));

    // Created last, so that only the signals of the change itself are counted.
    SignalCounts counts(&model);
    change(nodes);
    QCOMPARE(counts.Kinds(), kinds);
    // Model and outline are both held against the written text, so an error they share would show
    // as well.
    QCOMPARE(DumpModel(model), expected);
    QCOMPARE(DumpOutline(nodes), expected);
    if (counts.reset.count()) return;  // a rebuild lets go of persistent indexes
    // The walk goes over the living nodes, not over the map, whose keys may include nodes the
    // change has deleted and which must not be followed.
    for (TTreeNode* node = nodes.GetFirstNode(); node; node = node->GetNext()) {
      const auto it = persistent.find(node);
      if (it == persistent.end()) continue;  // made by the change
      QCOMPARE(model.NodeAt(it->second), node);
      // Row and parent are checked too, because an index may keep its node and still hold a stale
      // place. After A1 moves before A3, for example, A2 must report row 0.
      QCOMPARE(it->second.row(), node->Index());
      QCOMPARE(model.NodeAt(it->second.parent()), node->GetParent());
    }
  }

  // A load that stops with an error still closes its rebuild, and the model
  // shows the nodes read so far.
  void failedFrozenLoadStillRebuilds() {
    TTreeNodes nodes;
    LoadOutline(nodes, kFixture);
    TOutlineModel model(nodes);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Watching both halves of the reset shows that the pair is closed: a begin without its end
    // would give 1 here and 0 below.
    QSignalSpy aboutToReset(&model, &QAbstractItemModel::modelAboutToBeReset);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // Z has four tabs right after Y at level 1, so it skips levels and the load throws. X and Y
    // are already in, and W is never reached.
    QVERIFY_THROWS_EXCEPTION(EOutlineError, LoadOutline(nodes, "X\n\tY\n\t\t\t\tZ\nW\n"));
    QCOMPARE(aboutToReset.count(), 1);
    QCOMPARE(reset.count(), 1);
    QCOMPARE(DumpModel(model), DumpOutline(nodes));
    QCOMPARE(DumpModel(model), QString("X\n\tY\n"));
    nodes.Add(nullptr, "after");  // and the model follows single changes again
    QCOMPARE(DumpModel(model), QString("X\n\tY\nafter\n"));
  }

  // The encoding travels as an int and is cast back in the test. The bytes column holds what the
  // node must contain afterwards, which for a refused edit is its old text.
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
    // The last character has no code in Windows-1251. The whole edit is refused rather than stored
    // with a substitute, so not even the part that fits is written.
    QTest::newRow("1251 refuses cjk")
        << cp << QStringLiteral("Узел 日") << false << std::string("old");
  }
  void editsAreTakenExactly() {
    QFETCH(int, encoding);
    QFETCH(QString, typed);
    QFETCH(bool, taken);
    QFETCH(std::string, bytes);
    TTreeNodes nodes;
    TTreeNode* node = nodes.Add(nullptr, "old");
    TOutlineModel model(nodes);
    model.SetEncoding(static_cast<TTextEncoding>(encoding));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QCOMPARE(model.setData(model.IndexOf(node), typed), taken);
    QCOMPARE(std::string(node->Text()), bytes);
    QCOMPARE(changed.count(), taken ? 1 : 0);
    // Reading the text back decodes it with the same encoding, so the typed string must survive
    // the round trip.
    if (taken) QCOMPARE(model.IndexOf(node).data().toString(), typed);
  }

  // Bytes that do not decode cleanly are kept when the text is left as shown.
  void unchangedTextKeepsItsBytes() {
    TTreeNodes nodes;
    // The byte FF occurs in no valid UTF-8 text and is shown as a replacement character. Encoding
    // that character again would store EF BF BD, so setData has to accept the unchanged text
    // without writing it.
    const std::string broken("ab\xFF");
    TTreeNode* node = nodes.Add(nullptr, broken);
    TOutlineModel model(nodes);
    const QModelIndex index = model.IndexOf(node);
    QVERIFY(model.setData(index, index.data(Qt::EditRole)));
    QCOMPARE(std::string(node->Text()), broken);
  }

  void decorationIsAskedEveryTime() {
    TTreeNodes nodes;
    LoadOutline(nodes, kFixture);
    TOutlineModel model(nodes);
    QList<TTreeNode*> asked;
    model.Decoration = [&](TTreeNode* node) {
      // Each call is recorded, even though the icon is null. Two reads of the decoration must give
      // two entries and the display read none, so an icon may change without the model holding on
      // to an old one.
      asked << node;
      return QIcon();
    };
    const QModelIndex a1 = model.IndexOf(N(nodes, "A1"));
    a1.data(Qt::DecorationRole);
    a1.data(Qt::DecorationRole);
    a1.data(Qt::DisplayRole);
    QCOMPARE(asked, (QList<TTreeNode*>{N(nodes, "A1"), N(nodes, "A1")}));
  }
};

// Runs with a QCoreApplication and needs no display. The class has Q_OBJECT in a source file, so
// its moc output is included after it.
QTEST_GUILESS_MAIN(OutlineModelTest)
#include "OutlineModelTest.moc"
