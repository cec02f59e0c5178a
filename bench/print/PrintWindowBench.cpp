// Printing from the real main window to a CUPS queue, as a user prints:
// Ctrl+P typed through the X server, "all branches" chosen in the print
// dialog, then Enter on OK, timed until the event loop has gone idle after
// the printout (the job handed to the spooler). The baseline, in the same
// iterations, is `lp` of the same lines (the title, an empty line and each
// node indented by five spaces per level) to the same queue. Beside each
// time: the stall, the longest the GUI thread went without serving a 1 ms
// timer, and the growth of the program's peak resident memory during the
// printout. Each job is cancelled once handed over, so that the spooler's
// filters do not load the machine.
//
// Needs an X server with a window manager (QT_QPA_PLATFORM=xcb) and a CUPS
// server whose default queue prints to PDF: scripts/bench-print.sh starts
// private ones. KARMOLA_PRINT_NODES sets the outline's size (1,000,000).
#include <X11/keysym.h>
#include <benchmark/benchmark.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QRadioButton>
#include <QTimer>
#include <QTranslator>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "Clock.h"
#include "Median.h"
#include "dialogs/PrnDlg.h"
#include "main/frmMain.h"
#include "outline/GeneratedOutline.h"
#include "outline/TreeNodes.h"
#include "toolkit/Application.h"
#include "toolkit/TextCodec.h"
#include "toolkit/TreeView.h"
#include "window/OneRootOutline.h"
#include "window/XKeys.h"

namespace {

using namespace std::chrono_literals;

constexpr std::int64_t kQuietNs = 50'000'000;  // asleep this long: idle
constexpr int kRuns = 3;

// --- What the GUI thread sees ----------------------------------------------

std::atomic<bool> g_armed{false};
std::atomic<std::int64_t> g_idleAt{0};
std::atomic<bool> g_enterSeen{false};
std::atomic<std::int64_t> g_lastTick{0};
std::atomic<std::int64_t> g_longestGap{0};
QObject* g_tick = nullptr;  // the stall timer: its events are not activity

class TBenchApplication : public TApplicationObject {
 public:
  using TApplicationObject::TApplicationObject;
  bool notify(QObject* receiver, QEvent* event) override {
    if (!g_armed.load() || receiver == g_tick) return TApplicationObject::notify(receiver, event);
    g_idleAt.store(0);
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return)
      g_enterSeen.store(true);
    const bool result = TApplicationObject::notify(receiver, event);
    g_idleAt.store(0);
    return result;
  }
};

void OnAboutToBlock() {
  if (!g_armed.load() || !g_enterSeen.load() || g_idleAt.load() != 0) return;
  g_idleAt.store(Now());
}

// The 1 ms timer of the stall measurement, served by the GUI thread.
void OnTick() {
  const std::int64_t now = Now();
  const std::int64_t last = g_lastTick.exchange(now);
  if (g_armed.load() && last != 0 && now - last > g_longestGap.load())
    g_longestGap.store(now - last);
}

void Gui(const std::function<void()>& f) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  QMetaObject::invokeMethod(
      qApp,
      [f, done] {
        f();
        done->set_value();
      },
      Qt::QueuedConnection);
  if (finished.wait_for(600s) != std::future_status::ready) {
    std::fprintf(stderr, "the window did not answer; stopping\n");
    std::_Exit(3);
  }
}

TfrmMain* g_window = nullptr;
std::unique_ptr<TXKeyboard> g_keyboard;

double PeakGrowthBytes(double before) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) * 1024 - before;
  return 0;
}
double ResidentBytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) * 1024;
  return 0;
}
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The printed lines as plain text, for lp.
void WritePrintedLines(const std::string& path) {
  Gui([&] {
    std::ofstream out(path, std::ios::binary);
    out << g_window->FFileName.toStdString() << "\n\n";
    TTreeView* view = g_window->TreeView;
    for (TTreeNode* n = view->Items().GetFirstNode(); n != nullptr; n = n->GetNext())
      out << std::string(5 * n->GetLevel(), ' ')
          << DecodeText(n->Text(), view->Encoding()).toStdString() << '\n';
  });
}

void CancelJobs() { [[maybe_unused]] const int status = std::system("cancel -a >/dev/null 2>&1"); }

bool DialogOpen() {
  bool open = false;
  Gui([&] { open = qobject_cast<TdlgPrint*>(QApplication::activeModalWidget()) != nullptr; });
  return open;
}

void BM_PrintAllBranches(benchmark::State& state, int size) {
  Gui([&] {
    g_window->TreeView->LoadFromFile(OneRootOutlinePath(size));
    g_window->SetFileName(QString::fromStdString(OneRootOutlinePath(size)));
    g_window->FModified = false;
    g_window->TreeView->Items().GetFirstNode()->SetSelected(true);
  });
  const std::string lines = ScratchPath("printed-lines.txt");
  WritePrintedLines(lines);
  const std::string lp = "lp -s " + lines + " >/dev/null";
  std::vector<double> ours, base, stalls, peaks;
  for (auto _ : state) {
    g_keyboard->Tap(XK_p, true);
    for (int i = 0; i < 1000 && !DialogOpen(); ++i) std::this_thread::sleep_for(10ms);
    if (!DialogOpen()) {
      state.SkipWithError("Ctrl+P showed no print dialog");
      return;
    }
    std::this_thread::sleep_for(300ms);
    double before = 0;
    Gui([&] {
      auto* dialog = qobject_cast<TdlgPrint*>(QApplication::activeModalWidget());
      dialog->RadioButton4->setChecked(true);
      ResetPeak();
      before = ResidentBytes();
    });
    g_enterSeen.store(false);
    g_idleAt.store(0);
    g_longestGap.store(0);
    const std::int64_t start = Now();
    g_lastTick.store(start);
    g_armed.store(true);
    g_keyboard->Tap(XK_Return);
    for (;;) {
      std::this_thread::sleep_for(1ms);
      const std::int64_t idle = g_idleAt.load();
      if (idle != 0 && Now() - idle >= kQuietNs) break;
    }
    g_armed.store(false);
    const double ms = Ms(start, g_idleAt.load());
    // Up to the end: a printout that serves nothing has no tick after it.
    g_longestGap.store(std::max(g_longestGap.load(), g_idleAt.load() - g_lastTick.load()));
    if (DialogOpen()) {
      state.SkipWithError("the print dialog stayed open");
      return;
    }
    ours.push_back(ms);
    stalls.push_back(static_cast<double>(g_longestGap.load()) / 1e6);
    peaks.push_back(PeakGrowthBytes(before));
    CancelJobs();
    const std::int64_t lpStart = Now();
    if (std::system(lp.c_str()) != 0) {
      state.SkipWithError("lp failed");
      return;
    }
    base.push_back(Ms(lpStart, Now()));
    CancelJobs();
    state.SetIterationTime(ms / 1000);
  }
  const double ratio = Median(ours) / Median(base);
  state.counters["print_ms"] = Median(ours);
  state.counters["lp_ms"] = Median(base);
  state.counters["ratio"] = ratio;
  state.counters["stall_ms"] = Median(stalls);
  state.counters["peak_growth_MB"] = Median(peaks) / 1e6;
  std::printf(
      "print all branches, %d nodes: %.0f ms until idle (stall %.0f ms, peak memory +%.1f MB); "
      "lp of the same lines %.0f ms; ratio %.1f (target <= 12)\n",
      size, Median(ours), Median(stalls), Median(peaks) / 1e6, Median(base), ratio);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  TXKeyboard::InitThreads();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
  TBenchApplication app(argc, argv);
  TApplication::Initialize(app);
  QTranslator qtTexts;
  if (qtTexts.load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(&qtTexts);
  TApplication::SetTitle(QStringLiteral("Karmola"));
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                   &app, &OnAboutToBlock);
  app.setQuitOnLastWindowClosed(false);
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  tick.setInterval(1);
  QObject::connect(&tick, &QTimer::timeout, &OnTick);
  tick.start();
  g_tick = &tick;

  benchmark::Initialize(&argc, argv);
  const int size = qEnvironmentVariableIntValue("KARMOLA_PRINT_NODES") > 0
                       ? qEnvironmentVariableIntValue("KARMOLA_PRINT_NODES")
                       : 1'000'000;
  benchmark::RegisterBenchmark(
      ("PrintAllBranches/" + std::to_string(size)).c_str(),
      [size](benchmark::State& state) { BM_PrintAllBranches(state, size); })
      ->UseManualTime()
      ->Iterations(kRuns)
      ->Unit(benchmark::kMillisecond);
  int result = 0;
  std::thread runner([&] {
    try {
      g_keyboard = std::make_unique<TXKeyboard>();
      g_keyboard->MovePointer(1020, 760);
      Gui([] {
        g_window = new TfrmMain;
        frmMain = g_window;
        g_window->show();
        g_window->activateWindow();
      });
      std::this_thread::sleep_for(1s);
      benchmark::RunSpecifiedBenchmarks();
      Gui([] {
        g_window->FModified = false;
        delete g_window;
      });
    } catch (const std::exception& e) {
      std::fprintf(stderr, "bench_print_window: %s\n", e.what());
      result = 1;
    }
    g_keyboard.reset();
    QMetaObject::invokeMethod(
        qApp, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
  });
  QApplication::exec();
  runner.join();
  benchmark::Shutdown();
  return result;
}
