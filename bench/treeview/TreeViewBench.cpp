// The tree view over large outlines. The mirroring of expanded flags in bulk: Expand(true) and
// Collapse(true) of a 500,000-node branch in the outline, shown by the view,
// against the same flags changed with no view attached, and against Qt's own
// bulk operation (expandRecursively / collapseAll) in its tree view over a
// plain model of the same outline.
// Wall times include the layout and one paint (the event queue drained).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTreeView>
#include <algorithm>
#include <vector>

#include "PlainTreeModel.h"
#include "toolkit/TreeView.h"

namespace {

// One root; 1,000 children; under each 250 children with one leaf each:
// 501,001 nodes, 251,001 of them with children.
TTreeNode* BuildBranch(TTreeNodes& nodes) {
  nodes.BeginUpdate();
  TTreeNode* root = nodes.AddChild(nullptr, "root");
  for (int i = 0; i < 1000; ++i) {
    TTreeNode* group = nodes.AddChild(root, "group");
    for (int j = 0; j < 250; ++j) nodes.AddChild(nodes.AddChild(group, "pair"), "leaf");
  }
  nodes.EndUpdate();
  return root;
}

template <class F>
double TimeMs(F&& f) {
  QElapsedTimer timer;
  timer.start();
  f();
  QApplication::processEvents();  // the deferred layout and the paint
  return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void BM_ExpandCollapseBranch(benchmark::State& state) {
  TTreeView view;
  view.resize(500, 400);
  view.show();
  TTreeNode* root = BuildBranch(view.Items());
  TTreeNodes alone;
  TTreeNode* aloneRoot = BuildBranch(alone);
  TTreeNodes plainNodes;
  TTreeNode* plainRoot = BuildBranch(plainNodes);
  TPlainTreeModel plainModel(plainNodes);
  QTreeView plain;
  plain.setHeaderHidden(true);
  plain.setUniformRowHeights(true);
  plain.setModel(&plainModel);
  plain.resize(view.size());
  plain.show();
  QApplication::processEvents();

  std::vector<double> expand, collapse, outlineExpand, outlineCollapse, qtExpand, qtCollapse;
  for (auto _ : state) {
    expand.push_back(TimeMs([&] { root->Expand(true); }));
    collapse.push_back(TimeMs([&] { root->Collapse(true); }));
    outlineExpand.push_back(TimeMs([&] { aloneRoot->Expand(true); }));
    outlineCollapse.push_back(TimeMs([&] { aloneRoot->Collapse(true); }));
    qtExpand.push_back(TimeMs([&] { plain.expandRecursively(plainModel.IndexOf(plainRoot)); }));
    qtCollapse.push_back(TimeMs([&] { plain.collapseAll(); }));
    state.SetIterationTime(expand.back() / 1e3);
  }
  auto put = [&](const char* name, double value) { state.counters[name] = value; };
  put("expand_ms", Median(expand));
  put("collapse_ms", Median(collapse));
  put("outline_expand_ms", Median(outlineExpand));
  put("outline_collapse_ms", Median(outlineCollapse));
  put("qt_expand_ms", Median(qtExpand));
  put("qt_collapse_ms", Median(qtCollapse));
  put("expand_vs_qt", Median(expand) / Median(qtExpand));
  put("collapse_vs_qt", Median(collapse) / Median(qtCollapse));
  put("expand_vs_outline", Median(expand) / Median(outlineExpand));
}
BENCHMARK(BM_ExpandCollapseBranch)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// Selecting a node deep in a collapsed 500,000-node branch: the ancestors
// open and the view scrolls to it.
void BM_SelectDeepNode(benchmark::State& state) {
  TTreeView view;
  view.resize(500, 400);
  view.show();
  TTreeNode* root = BuildBranch(view.Items());
  TTreeNode* deep = root->GetItem(999)->GetItem(249)->GetItem(0);
  QApplication::processEvents();
  std::vector<double> times;
  for (auto _ : state) {
    times.push_back(TimeMs([&] { deep->SetSelected(true); }));
    root->Collapse(true);
    view.Items().GetFirstNode()->SetSelected(true);
    QApplication::processEvents();
    state.SetIterationTime(times.back() / 1e3);
  }
  state.counters["select_ms"] = Median(times);
}
BENCHMARK(BM_SelectDeepNode)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// One paint of the view, and one page scrolled, over 1,000,000 nodes all
// shown (1,000 open roots of 999 children each), against the same over 1,000
// nodes: the ratio shows that a paint costs the rows on screen, not the
// outline.
void BM_PaintLargeOutline(benchmark::State& state) {
  auto build = [](TTreeNodes& nodes, int roots, int children) {
    nodes.BeginUpdate();
    for (int i = 0; i < roots; ++i) {
      TTreeNode* root = nodes.AddChild(nullptr, "Корневой узел");
      for (int j = 0; j < children; ++j) nodes.AddChild(root, "Дочерний узел с текстом");
    }
    nodes.EndUpdate();
    for (TTreeNode* root = nodes.GetFirstNode(); root; root = root->getNextSibling())
      root->Expand(false);
  };
  TTreeView large, small;
  for (TTreeView* view : {&large, &small}) {
    view->resize(500, 400);
    view->show();
  }
  build(large.Items(), 1000, 999);
  build(small.Items(), 10, 99);
  QApplication::processEvents();
  auto paint = [](TTreeView& view) { return TimeMs([&] { view.viewport()->repaint(); }); };
  auto scroll = [](TTreeView& view) {
    return TimeMs([&] {
      QScrollBar* bar = view.verticalScrollBar();
      bar->setValue(bar->value() + bar->pageStep());
      view.viewport()->repaint();
    });
  };
  std::vector<double> largePaint, smallPaint, largeScroll, smallScroll;
  for (auto _ : state) {
    for (int i = 0; i < 20; ++i) {
      largePaint.push_back(paint(large));
      smallPaint.push_back(paint(small));
      largeScroll.push_back(scroll(large));
      smallScroll.push_back(scroll(small));
    }
    state.SetIterationTime(Median(largePaint) / 1e3);
  }
  state.counters["paint_1m_ms"] = Median(largePaint);
  state.counters["paint_1k_ms"] = Median(smallPaint);
  state.counters["paint_ratio"] = Median(largePaint) / Median(smallPaint);
  state.counters["scroll_1m_ms"] = Median(largeScroll);
  state.counters["scroll_1k_ms"] = Median(smallScroll);
  state.counters["scroll_ratio"] = Median(largeScroll) / Median(smallScroll);
}
BENCHMARK(BM_PaintLargeOutline)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
