// Opening a large outline as the user does it: Open, the file dialog
// answered, the file read into the window's tree view and the tree painted.
// The baseline is the outline reader alone on the same file, in the same
// run. Then: scrolling to the end and selecting the last node of that
// outline, against the same on a small outline.
//
//   QT_QPA_PLATFORM=offscreen bench_open
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "main/frmMain.h"
#include "outline/OutlineFile.h"
#include "outline/TreeNodes.h"
#include "toolkit/TreeView.h"

namespace {

constexpr int kBigOutline = 1'000'000;
constexpr int kSmallOutline = 1'000;

struct TFiles {
  QTemporaryDir dir;
  std::string big;
  std::string small;
};
TFiles* g_files = nullptr;
double g_peakWithOutlineMb = 0;

// Ten nodes at a time: a root, its three children, two of them with
// grandchildren; the roots show after opening, everything else is collapsed.
std::string MakeOutline(int nodes) {
  static constexpr int kLevels[10] = {0, 1, 2, 2, 2, 1, 2, 2, 1, 2};
  std::string text;
  text.reserve(static_cast<std::size_t>(nodes) * 24);
  for (int i = 0; i < nodes; ++i) {
    text.append(static_cast<std::size_t>(kLevels[i % 10]), '\t');
    text += "Узел ";
    text += std::to_string(i);
    text += "\r\n";
  }
  return text;
}

std::string WriteOutline(const QTemporaryDir& dir, const char* name, int nodes) {
  const QString path = dir.filePath(QString::fromLatin1(name));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
  const std::string text = MakeOutline(nodes);
  file.write(text.data(), static_cast<qint64>(text.size()));
  return path.toStdString();
}

double PeakRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Answers the next file dialog with a path, as a user typing it would.
class TDialogAnswer {
 public:
  explicit TDialogAnswer(const std::string& path) : m_path(QString::fromStdString(path)) {
    m_timer.setInterval(0);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog || !dialog->isVisible()) return;
      m_timer.stop();
      // The folder first, then the name in it: a whole path set into a field
      // without the focus makes Qt select that file in its list and put its
      // bare name back into the field, which then names it in the folder
      // shown.
      const QFileInfo file(m_path);
      dialog->setDirectory(file.absolutePath());
      dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(file.fileName());
      QMetaObject::invokeMethod(dialog, "accept");
    });
    m_timer.start();
  }

 private:
  QString m_path;
  QTimer m_timer;
};

// Counts the paint events of a widget.
class TPaintWatch : public QObject {
 public:
  explicit TPaintWatch(QWidget* widget) { widget->installEventFilter(this); }
  void Reset() { m_paints = 0; }
  // Lets the event loop run until the widget has painted.
  void WaitForPaint() {
    while (m_paints == 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++m_paints;
    return false;
  }

 private:
  int m_paints = 0;
};

void ShowAndSettle(TfrmMain& window) {
  window.resize(800, 600);
  window.show();
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
}

// One window for the steady-state runs, as a user opening file after file
// works in one window: each Open replaces the previous outline.
std::unique_ptr<TfrmMain> g_window;
TfrmMain& SharedWindow() {
  if (!g_window) {
    g_window = std::make_unique<TfrmMain>();
    ShowAndSettle(*g_window);
  }
  return *g_window;
}

// Runs Open with the dialog answered, until the tree has painted.
void OpenAndPaint(benchmark::State& state, TfrmMain& window, TPaintWatch& watch) {
  TDialogAnswer answer(g_files->big);
  watch.Reset();
  try {
    if (!window.actFileOpen->Execute()) state.SkipWithError("Open did not run");
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
    return;
  }
  watch.WaitForPaint();
}

// Open in the main window: dialog, read, first root selected, tree painted.
void BM_OpenInMainWindow(benchmark::State& state) {
  TfrmMain& window = SharedWindow();
  TPaintWatch watch(window.TreeView->viewport());
  for (auto _ : state) OpenAndPaint(state, window, watch);
  if (window.TreeView->Items().GetCount() != kBigOutline) state.SkipWithError("outline not read");
  g_peakWithOutlineMb = PeakRssMb();
  state.counters["nodes"] = window.TreeView->Items().GetCount();
  state.counters["peak_MB"] = g_peakWithOutlineMb;
}

// The first Open of a fresh window, which also builds the open dialog.
void BM_FirstOpenInNewWindow(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto window = std::make_unique<TfrmMain>();
    ShowAndSettle(*window);
    TPaintWatch watch(window->TreeView->viewport());
    state.ResumeTiming();
    OpenAndPaint(state, *window, watch);
    state.PauseTiming();
    window.reset();
    state.ResumeTiming();
  }
}

// The same window, the view's LoadFromFile and the paint without the
// command and its dialog: what the Open path adds over the view itself.
void BM_TreeViewLoadInMainWindow(benchmark::State& state) {
  TfrmMain& window = SharedWindow();
  TPaintWatch watch(window.TreeView->viewport());
  for (auto _ : state) {
    watch.Reset();
    window.TreeView->LoadFromFile(g_files->big);
    watch.WaitForPaint();
  }
}

// The baseline: the outline reader alone, into an outline no view shows,
// replacing the previous outline each time as Open does.
void BM_LoadFromFile(benchmark::State& state) {
  static TTreeNodes nodes;
  for (auto _ : state) LoadFromFile(nodes, g_files->big);
  state.counters["nodes"] = nodes.GetCount();
}

// Scroll to the end, select the last node (which opens its parent), paint.
void ReachLastNode(benchmark::State& state, const std::string& path) {
  TfrmMain window;
  ShowAndSettle(window);
  TDialogAnswer answer(path);
  window.actFileOpen->Execute();
  TTreeView* view = window.TreeView;
  TTreeNodes& items = view->Items();
  TPaintWatch watch(view->viewport());
  for (auto _ : state) {
    state.PauseTiming();
    items.GetNodeFromIndex(items.GetCount() - 1)->GetParent()->Collapse(false);
    items.GetNodeFromIndex(0)->SetSelected(true);
    view->scrollToTop();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    watch.Reset();
    state.ResumeTiming();

    view->scrollToBottom();
    items.GetNodeFromIndex(items.GetCount() - 1)->SetSelected(true);
    watch.WaitForPaint();
  }
}

void BM_ReachLastNodeOfBigOutline(benchmark::State& state) { ReachLastNode(state, g_files->big); }
void BM_ReachLastNodeOfSmallOutline(benchmark::State& state) {
  ReachLastNode(state, g_files->small);
}

// The console report, keeping the medians for the ratios.
class TMedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        medians[run.run_name.function_name] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> medians;  // milliseconds
};

}  // namespace

#define KARMOLA_OPEN_BENCH(name, iterations) \
  BENCHMARK(name)                            \
      ->Unit(benchmark::kMillisecond)        \
      ->UseRealTime()                        \
      ->Iterations(iterations)               \
      ->Repetitions(5)
KARMOLA_OPEN_BENCH(BM_OpenInMainWindow, 2);
KARMOLA_OPEN_BENCH(BM_TreeViewLoadInMainWindow, 2);
KARMOLA_OPEN_BENCH(BM_LoadFromFile, 2);
KARMOLA_OPEN_BENCH(BM_FirstOpenInNewWindow, 1);
KARMOLA_OPEN_BENCH(BM_ReachLastNodeOfBigOutline, 5);
KARMOLA_OPEN_BENCH(BM_ReachLastNodeOfSmallOutline, 5);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  TFiles files;
  files.big = WriteOutline(files.dir, "big.txt", kBigOutline);
  files.small = WriteOutline(files.dir, "small.txt", kSmallOutline);
  g_files = &files;

  TMedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  g_window.reset();
  benchmark::Shutdown();

  auto ratio = [&](const char* what, const char* baseline) {
    const auto a = reporter.medians.find(what);
    const auto b = reporter.medians.find(baseline);
    if (a == reporter.medians.end() || b == reporter.medians.end() || b->second <= 0) return;
    std::printf("%s / %s: %.1f ms / %.1f ms = %.2fx (medians)\n", what, baseline, a->second,
                b->second, a->second / b->second);
  };
  ratio("BM_OpenInMainWindow", "BM_LoadFromFile");
  ratio("BM_TreeViewLoadInMainWindow", "BM_LoadFromFile");
  ratio("BM_FirstOpenInNewWindow", "BM_LoadFromFile");
  ratio("BM_ReachLastNodeOfBigOutline", "BM_ReachLastNodeOfSmallOutline");
  if (g_peakWithOutlineMb > 0)
    std::printf("peak RSS with the %d-node outline open in the window: %.0f MB\n", kBigOutline,
                g_peakWithOutlineMb);
  return 0;
}
