// Moves and full expand / collapse in the running main window, timed until
// the tree view has painted. Each benchmark runs its baseline in the same
// iterations, alternating with our command, and prints the medians and
// their ratio:
//   - Expand fully and Collapse fully of a root holding 500,000 nodes in a
//     1,000,000-node outline, against Qt's QTreeView::expandRecursively and
//     collapseAll over a plain model of the same outline, in a view of the
//     same size;
//   - a leaf moved among 1,000 siblings in the 1,000,000-node outline,
//     against the same move in a 10,000-node outline;
//   - a node with a 100,000-node subtree moved among the roots.
// Run with QT_QPA_PLATFORM=offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>
#include <QTreeView>
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Median.h"
#include "PlainTreeModel.h"
#include "main/frmMain.h"
#include "outline/TreeNodes.h"
#include "toolkit/TreeView.h"

namespace {

using Clock = std::chrono::steady_clock;

// Lets the view lay out and paint what changed, as the event loop would
// before the user sees it.
void Paint(QAbstractItemView* view) {
  QApplication::processEvents();
  view->viewport()->repaint();
}

template <class F>
double TimeMs(QAbstractItemView* view, F&& run) {
  const auto start = Clock::now();
  run();
  Paint(view);
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Appends `count` leaves under parent.
void Leaves(TTreeNodes& nodes, TTreeNode* parent, int count, const std::string& text) {
  for (int i = 0; i < count; ++i) nodes.AddChild(parent, text);
}

// Appends a root with `children` children of `grandchildren` leaves each:
// 1 + children * (1 + grandchildren) nodes.
TTreeNode* Branch(TTreeNodes& nodes, const char* text, int children, int grandchildren) {
  TTreeNode* root = nodes.AddChild(nullptr, text);
  for (int i = 0; i < children; ++i) {
    TTreeNode* child = nodes.AddChild(root, "child " + std::to_string(i));
    Leaves(nodes, child, grandchildren, "leaf");
  }
  return root;
}

// A main window with its outline:
//   "siblings": 1,000 leaves, expanded;
//   "subtree" (large only): 100,000 nodes below it;
//   "branch" (large only): 500,000 nodes below it, three levels deep;
//   "filler": the rest, collapsed, up to `total` nodes.
struct TWindow {
  std::unique_ptr<TfrmMain> window;
  TTreeNode* siblings = nullptr;
  TTreeNode* subtree = nullptr;
  TTreeNode* branch = nullptr;

  TWindow(int total, bool large) : window(std::make_unique<TfrmMain>()) {
    TTreeNodes& nodes = window->TreeView->Items();
    nodes.BeginUpdate();
    siblings = nodes.AddChild(nullptr, "siblings");
    Leaves(nodes, siblings, 1000, "sibling");
    if (large) {
      subtree = Branch(nodes, "subtree", 1000, 99);  // 1 + 1000 * 100
      branch = Branch(nodes, "branch", 5000, 99);    // 1 + 5000 * 100
    }
    TTreeNode* filler = nodes.AddChild(nullptr, "filler");
    while (nodes.GetCount() < total) {
      TTreeNode* group = nodes.AddChild(filler, "group");
      Leaves(nodes, group, std::min(999, total - nodes.GetCount()), "filler leaf");
    }
    nodes.EndUpdate();
    window->resize(800, 600);
    window->show();
    siblings->Expand(false);
    window->FModified = false;
    Paint(window->TreeView);
  }
  ~TWindow() { window->FModified = false; }
  TTreeView* View() const { return window->TreeView; }
};

// Made on first use and destroyed in main, before the application object:
// a widget must not outlive it (a static one would be destroyed at exit,
// after it, and crash).
std::unique_ptr<TWindow> g_large, g_small;

TWindow& Large() {
  if (!g_large) g_large = std::make_unique<TWindow>(1'000'000, true);
  return *g_large;
}
TWindow& Small() {
  if (!g_small) g_small = std::make_unique<TWindow>(10'000, false);
  return *g_small;
}

void Report(benchmark::State& state, const char* ours, const std::vector<double>& oursMs,
            const char* base, const std::vector<double>& baseMs) {
  const double a = Median(oursMs), b = Median(baseMs);
  state.counters[std::string(ours) + "_ms"] = a;
  state.counters[std::string(base) + "_ms"] = b;
  state.counters["ratio"] = b > 0 ? a / b : 0;
}

// Expand fully, then Collapse fully, of the 500,000-node branch; then the
// same with QTreeView's own calls in a plain view of the same outline.
void BM_ExpandCollapseFully(benchmark::State& state) {
  TWindow& w = Large();
  TTreeView* view = w.View();
  TPlainTreeModel model(view->Items());
  QTreeView plain;
  plain.setModel(&model);
  plain.setHeaderHidden(true);
  plain.setUniformRowHeights(true);
  plain.setFont(view->font());
  plain.resize(view->size());
  plain.show();
  Paint(&plain);
  plain.expand(plain.model()->index(w.siblings->Index(), 0));
  Paint(&plain);
  const QModelIndex branch = model.IndexOf(w.branch);

  std::vector<double> expand, collapse, qtExpand, qtCollapse;
  for (auto _ : state) {
    w.branch->SetSelected(true);
    expand.push_back(TimeMs(view, [&] { w.window->actExpand->Execute(); }));
    // Both views show the whole branch open before it is closed again: ours
    // a row for each visible node, Qt's the branch's last child open.
    const int oursRows = view->model()->rowCount();
    const bool oursOpen = view->isExpanded(view->IndexOf(w.branch->GetItem(4999)));
    qtExpand.push_back(TimeMs(&plain, [&] { plain.expandRecursively(branch); }));
    const bool qtOpen = plain.isExpanded(model.IndexOf(w.branch->GetItem(4999)));
    state.counters["rows"] = oursRows;
    if (!oursOpen || !qtOpen || oursRows != view->Items().VisibleCount()) {
      const std::string message =
          "the views do not show the open branch: " + std::to_string(oursRows) + " rows against " +
          std::to_string(view->Items().VisibleCount()) + " visible nodes";
      state.SkipWithError(message.c_str());
      break;
    }
    collapse.push_back(TimeMs(view, [&] { w.window->actCollapse->Execute(); }));
    qtCollapse.push_back(TimeMs(&plain, [&] { plain.collapseAll(); }));
    // collapseAll closes the sibling list too: open it again, untimed.
    plain.expand(plain.model()->index(w.siblings->Index(), 0));
    Paint(&plain);
    state.SetIterationTime((expand.back() + collapse.back()) / 1000);
  }
  Report(state, "expand", expand, "qt_expand", qtExpand);
  state.counters["expand_ratio"] = state.counters["ratio"];
  Report(state, "collapse", collapse, "qt_collapse", qtCollapse);
  state.counters["collapse_ratio"] = state.counters["ratio"];
  state.counters.erase("ratio");
}
BENCHMARK(BM_ExpandCollapseFully)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// Down then Up of the 500th of 1,000 sibling leaves, in the large outline
// and in the small one in turn.
void BM_LeafMove(benchmark::State& state) {
  TWindow& large = Large();
  TWindow& small = Small();
  std::vector<double> largeMs, smallMs;
  for (auto _ : state) {
    for (TWindow* w : {&large, &small}) {
      TTreeNode* leaf = w->siblings->GetItem(500);
      leaf->SetSelected(true);
      Paint(w->View());
      auto& times = w == &large ? largeMs : smallMs;
      times.push_back(TimeMs(w->View(), [&] { w->window->actNodeDown->Execute(); }));
      times.push_back(TimeMs(w->View(), [&] { w->window->actNodeUp->Execute(); }));
    }
    state.SetIterationTime((largeMs.end()[-1] + largeMs.end()[-2]) / 1000);
  }
  Report(state, "leaf_move_1M", largeMs, "leaf_move_10k", smallMs);
}
BENCHMARK(BM_LeafMove)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// The 100,000-node subtree moved down past the branch and back up.
void BM_SubtreeMove(benchmark::State& state) {
  TWindow& w = Large();
  std::vector<double> moves;
  for (auto _ : state) {
    w.subtree->SetSelected(true);
    Paint(w.View());
    moves.push_back(TimeMs(w.View(), [&] { w.window->actNodeDown->Execute(); }));
    moves.push_back(TimeMs(w.View(), [&] { w.window->actNodeUp->Execute(); }));
    state.SetIterationTime((moves.end()[-1] + moves.end()[-2]) / 1000);
  }
  state.counters["subtree_move_ms"] = Median(moves);
}
BENCHMARK(BM_SubtreeMove)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_large.reset();
  g_small.reset();
  return 0;
}
