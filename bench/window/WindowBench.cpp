// The real main window on a real X server, driven by keys that travel
// through the server as a user's do (XTest, then xcb, then Qt). Each
// command is timed from the moment its key is sent until
//   key:   the key press has reached the program (its first event for it),
//   paint: the tree's last paint after it,
//   idle:  the event loop has gone to sleep with nothing left to do (it
//          stays asleep for 50 ms), the tree painted;
// and beside it the stall: the longest the GUI thread went without serving
// a timer of 1 ms from the key until idle (a command that keeps the window
// painted and answering while it works has a small stall, one that blocks
// it has a stall as long as itself). Every run checks the command's
// effect, so a lost key fails the benchmark instead of being timed.
//
// Outlines of 10,000, 100,000 and 1,000,000 nodes under one root, and of
// 10,000,000 with --large (or KARMOLA_BENCH_LARGE=1). Open and Save have
// their own baselines in the same iterations (the outline reader alone; one
// write of the saved bytes with fsync); the other commands at the larger
// sizes are compared with the same command at 10,000 nodes in the same run,
// and at 10,000,000 Expand fully, Collapse fully and the deletion of a
// 1M-node branch also with a plain walk over the same nodes. Memory per
// node is measured in a process of its own for each size (this program
// started again with --outline-memory). The files of one 200 MB line are
// opened only when asked for: --benchmark_filter=LongLine (or
// LongLine/words and so on); so are Open and Save of 1,000,000 and
// 10,000,000 nodes against the plain work, Save on the disk and on tmpfs:
// --benchmark_filter=File/ (see BM_FileOpen and BM_FileSave).
//
// Needs an X server with a window manager and QT_QPA_PLATFORM=xcb;
// scripts/bench.sh starts both.
#include <X11/keysym.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QAccessible>
#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>
#include <QTranslator>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Clock.h"
#include "Median.h"
#include "dialogs/SelNode.h"
#include "main/frmMain.h"
#include "outline/GeneratedOutline.h"
#include "outline/OutlineFile.h"
#include "outline/TreeNodes.h"
#include "toolkit/Application.h"
#include "toolkit/FileDialog.h"
#include "toolkit/ListBox.h"
#include "toolkit/TreeView.h"
#include "window/OneRootOutline.h"
#include "window/XKeys.h"

namespace {

using namespace std::chrono_literals;

constexpr std::int64_t kQuietNs = 50'000'000;  // asleep this long: idle
constexpr double kCommandTimeoutS = 120;
constexpr auto kWindowTimeout = 300s;  // the GUI thread not answering at all
constexpr int kRuns = 7;
constexpr int kSizes[] = {10'000, 100'000, 1'000'000};
constexpr int kLargeSize = 10'000'000;
// --large or KARMOLA_BENCH_LARGE=1: the cases registered per size also run
// at kLargeSize, after all the others.
bool g_large = qEnvironmentVariableIntValue("KARMOLA_BENCH_LARGE") == 1;

// The sizes every case registered per size runs at, smallest first.
std::vector<int> Sizes() {
  std::vector<int> sizes(std::begin(kSizes), std::end(kSizes));
  if (g_large) sizes.push_back(kLargeSize);
  return sizes;
}

// --- What the GUI thread sees of a command in flight -------------------------

struct TProbe {
  std::atomic<bool> armed{false};
  std::atomic<int> key{0};  // the Qt key awaited; 0 for none
  std::atomic<bool> needPaint{false};
  std::atomic<std::int64_t> keyAt{0};
  std::atomic<std::int64_t> paintAt{0};  // the end of the tree's last paint
  std::atomic<std::int64_t> idleAt{0};   // the loop went to sleep, nothing since
  QWidget* viewport = nullptr;           // the tree's, GUI thread only
};
TProbe g_probe;

// The stall: the longest the GUI thread went without serving a timer of
// 1 ms while a watch is on. The timer lives in the GUI thread and runs only
// during a watch; its events are not counted as the program's by the idle
// test below.
struct TStallWatch {
  std::atomic<bool> on{false};
  std::atomic<std::int64_t> last{0};   // the last timeout served, or the start
  std::atomic<std::int64_t> worst{0};  // the longest gap so far, ns
  QTimer* timer = nullptr;             // created before the benchmarks start
};
TStallWatch g_stall;

// GUI thread, on each timeout.
void OnStallTick() {
  if (!g_stall.on.load()) {
    g_stall.timer->stop();
    return;
  }
  const std::int64_t now = Now();
  const std::int64_t gap = now - g_stall.last.exchange(now);
  if (gap > g_stall.worst.load()) g_stall.worst.store(gap);
}

void CreateStallTimer(QObject* parent) {
  g_stall.timer = new QTimer(parent);
  g_stall.timer->setTimerType(Qt::PreciseTimer);
  g_stall.timer->setInterval(1);
  QObject::connect(g_stall.timer, &QTimer::timeout, &OnStallTick);
}

// From the benchmark thread: starts a watch; the time until the GUI thread
// serves the first timeout counts as a gap too.
void StartStallWatch() {
  g_stall.worst.store(0);
  g_stall.last.store(Now());
  g_stall.on.store(true);
  QMetaObject::invokeMethod(
      g_stall.timer, [] { g_stall.timer->start(); }, Qt::QueuedConnection);
}

// Ends the watch: its longest gap in ms, the one still open included.
double StopStallWatch() {
  g_stall.on.store(false);
  const std::int64_t open = Now() - g_stall.last.load();
  return static_cast<double>(std::max(g_stall.worst.load(), open)) / 1e6;
}

// The program's application object, watching every event it delivers.
class TBenchApplication : public TApplicationObject {
 public:
  using TApplicationObject::TApplicationObject;

  bool notify(QObject* receiver, QEvent* event) override {
    if (!g_probe.armed.load() || receiver == g_stall.timer)
      return TApplicationObject::notify(receiver, event);
    g_probe.idleAt.store(0);  // anything delivered: not idle
    const QEvent::Type type = event->type();
    if ((type == QEvent::KeyPress || type == QEvent::ShortcutOverride) &&
        g_probe.keyAt.load() == 0 && g_probe.key.load() != 0 &&
        static_cast<QKeyEvent*>(event)->key() == g_probe.key.load())
      g_probe.keyAt.store(Now());
    const bool result = TApplicationObject::notify(receiver, event);
    if (type == QEvent::Paint && receiver == g_probe.viewport &&
        (g_probe.key.load() == 0 || g_probe.keyAt.load() != 0))
      g_probe.paintAt.store(Now());
    g_probe.idleAt.store(0);
    return result;
  }
};

// The dispatcher is about to wait for events: idle once the key has arrived
// and the tree has painted, unless something is delivered before it sleeps.
void OnAboutToBlock() {
  if (!g_probe.armed.load() || g_probe.idleAt.load() != 0) return;
  if (g_probe.key.load() != 0 && g_probe.keyAt.load() == 0) return;
  if (g_probe.needPaint.load() && g_probe.paintAt.load() == 0) return;
  g_probe.idleAt.store(Now());
}

// --- The benchmark thread's side ---------------------------------------------

// Runs f in the GUI thread and waits for it; an exception is rethrown here.
// A window that stops answering ends the program: nothing after it could run.
void Gui(const std::function<void()>& f) {
  auto error = std::make_shared<std::string>();
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  QMetaObject::invokeMethod(
      qApp,
      [f, error, done] {
        try {
          f();
        } catch (const std::exception& e) {
          *error = e.what();
          if (error->empty()) *error = "error";
        } catch (...) {
          *error = "unknown error";
        }
        done->set_value();
      },
      Qt::QueuedConnection);
  if (finished.wait_for(kWindowTimeout) != std::future_status::ready) {
    std::fprintf(stderr, "the window did not answer for %lld s; stopping\n",
                 static_cast<long long>(kWindowTimeout.count()));
    std::fflush(stdout);
    std::_Exit(3);
  }
  if (!error->empty()) throw std::runtime_error(*error);
}

template <class T>
T GuiValue(const std::function<T()>& f) {
  T value{};
  Gui([&] { value = f(); });
  return value;
}

std::unique_ptr<TXKeyboard> g_keyboard;
TfrmMain* g_window = nullptr;  // created and used in the GUI thread

struct TKey {
  unsigned long keysym;
  int qtKey;
  bool control = false;
  bool shift = false;
};
const TKey kF11{XK_F11, Qt::Key_F11};
const TKey kF12{XK_F12, Qt::Key_F12};
const TKey kReturn{XK_Return, Qt::Key_Return};
const TKey kEscape{XK_Escape, Qt::Key_Escape};
const TKey kDown{XK_Down, Qt::Key_Down};
const TKey kUp{XK_Up, Qt::Key_Up};
const TKey kRight{XK_Right, Qt::Key_Right};
const TKey kHome{XK_Home, Qt::Key_Home};
const TKey kEnd{XK_End, Qt::Key_End};
const TKey kAlt{XK_Alt_L, Qt::Key_Alt};
const TKey kContextMenu{XK_F10, Qt::Key_F10, false, true};  // Shift+F10
const TKey kOpen{XK_o, Qt::Key_O, true};
const TKey kSave{XK_s, Qt::Key_S, true};
const TKey kDelete{XK_Delete, Qt::Key_Delete, true};
const TKey kSelectAll{XK_a, Qt::Key_A, true};
const TKey kPeriod{XK_period, Qt::Key_Period};

struct TSample {
  double keyMs = 0, paintMs = 0, idleMs = 0;
  double stallMs = 0;  // the longest gap in the 1 ms timer from the key to idle
};

// Sends key and waits until the program is idle after it (and, with
// needPaint, after the tree's paint); nothing on a timeout. The stall is
// watched over the whole wait.
std::optional<TSample> Press(const TKey& key, bool needPaint, double timeoutS = kCommandTimeoutS) {
  g_probe.keyAt.store(0);
  g_probe.paintAt.store(0);
  g_probe.idleAt.store(0);
  g_probe.key.store(key.qtKey);
  g_probe.needPaint.store(needPaint);
  g_probe.armed.store(true);
  StartStallWatch();
  const std::int64_t start = Now();
  g_keyboard->Tap(key.keysym, key.control, key.shift);
  for (;;) {
    std::this_thread::sleep_for(1ms);
    const std::int64_t idle = g_probe.idleAt.load();
    const std::int64_t now = Now();
    if (idle != 0 && now - idle >= kQuietNs) break;
    if (Ms(start, now) > timeoutS * 1000) {
      StopStallWatch();
      g_probe.armed.store(false);
      return std::nullopt;
    }
  }
  TSample sample;
  sample.stallMs = StopStallWatch();
  g_probe.armed.store(false);
  sample.keyMs = Ms(start, g_probe.keyAt.load());
  sample.paintMs = g_probe.paintAt.load() ? Ms(start, g_probe.paintAt.load()) : 0;
  sample.idleMs = Ms(start, g_probe.idleAt.load());
  return sample;
}

// Waits until the event loop is idle, whatever it is doing now.
void Settle() {
  g_probe.key.store(0);
  g_probe.needPaint.store(false);
  g_probe.idleAt.store(0);
  g_probe.armed.store(true);
  QMetaObject::invokeMethod(
      qApp, [] {}, Qt::QueuedConnection);  // wakes the loop
  const std::int64_t start = Now();
  for (;;) {
    std::this_thread::sleep_for(1ms);
    const std::int64_t idle = g_probe.idleAt.load();
    if (idle != 0 && Now() - idle >= kQuietNs) break;
    if (Ms(start, Now()) > 1000.0 * kWindowTimeout.count()) {
      std::fprintf(stderr, "the window never went idle; stopping\n");
      std::_Exit(3);
    }
  }
  g_probe.armed.store(false);
}

// A key that must arrive but is not timed (moving in a menu, typing).
void Step(const TKey& key) {
  if (!Press(key, false, 30)) throw std::runtime_error("a key did not reach the program");
}

// Waits until w (GUI-thread expression) is the active window with the focus.
void WaitActive(const std::function<QWidget*()>& window, const char* what) {
  for (int i = 0; i < 500; ++i) {
    const bool active = GuiValue<bool>([&] {
      QWidget* w = window();
      return w != nullptr && w->isVisible() && QApplication::activeWindow() == w;
    });
    if (active) return;
    std::this_thread::sleep_for(20ms);
  }
  throw std::runtime_error(std::string(what) + " did not become the active window");
}

TTreeView* View() { return g_window->TreeView; }
TTreeNodes& Items() { return g_window->TreeView->Items(); }
TTreeNode* Root() { return Items().GetFirstNode(); }

// Back to the main window with the focus in the tree: closes popups and
// modal windows a failed run may have left, as Esc would.
void Recover() {
  Gui([] {
    for (int i = 0; i < 10; ++i) {
      if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        continue;
      }
      QWidget* modal = QApplication::activeModalWidget();
      if (modal == nullptr || modal == g_window) break;
      if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
      else
        modal->close();
    }
    g_window->activateWindow();
  });
  Settle();
  WaitActive([] { return g_window; }, "the main window");
  Gui([] { View()->setFocus(); });
  Settle();
}

double ResidentBytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) * 1024;
  return 0;
}

void StartWindow() {
  g_keyboard = std::make_unique<TXKeyboard>();
  g_keyboard->MovePointer(1020, 760);  // away from the window, as after a start from a menu
  Gui([] {
    g_window = new TfrmMain;
    frmMain = g_window;
    g_probe.viewport = g_window->TreeView->viewport();
    g_window->show();
    g_window->activateWindow();
  });
  WaitActive([] { return g_window; }, "the main window");
  Gui([] { View()->setFocus(); });
  Settle();
}

// --- Figures ------------------------------------------------------------------

struct TFigure {
  std::vector<double> key, paint, idle, stall;
  void Add(const TSample& s) {
    key.push_back(s.keyMs);
    paint.push_back(s.paintMs);
    idle.push_back(s.idleMs);
    stall.push_back(s.stallMs);
  }
};

struct TResult {
  std::string name;
  double ms;
  double stallMs;  // median
  std::string baseline;
  double baselineMs;
};
std::vector<TResult> g_results;
std::map<std::string, double> g_at10k;  // command -> median idle ms at 10,000 nodes
bool g_accessible = false;

// Puts a command's medians into the counters; baselineMs < 0: the same
// command at 10,000 nodes is the baseline.
void Report(benchmark::State& state, const std::string& what, int size, const TFigure& f,
            const std::string& baselineName = {}, double baselineMs = -1) {
  const double idle = Median(f.idle);
  state.counters[what + "_ms"] = idle;
  state.counters[what + "_key_ms"] = Median(f.key);
  state.counters[what + "_paint_ms"] = Median(f.paint);
  const double stall = Median(f.stall);
  state.counters[what + "_stall_ms"] = stall;
  state.counters[what + "_stall_max_ms"] =
      f.stall.empty() ? 0 : *std::max_element(f.stall.begin(), f.stall.end());
  std::string base = baselineName;
  if (baselineMs < 0) {
    if (size == kSizes[0]) g_at10k[what] = idle;
    const auto found = g_at10k.find(what);
    if (size != kSizes[0] && found != g_at10k.end()) {
      base = "same at 10k";
      baselineMs = found->second;
    }
  }
  if (baselineMs >= 0) {
    state.counters[what + "_baseline_ms"] = baselineMs;
    state.counters[what + "_ratio"] = baselineMs > 0 ? idle / baselineMs : 0;
  }
  g_results.push_back({what + "/" + std::to_string(size), idle, stall, base, baselineMs});
}

void Fail(benchmark::State& state, const std::string& message) {
  state.SkipWithError(message.c_str());
  std::fprintf(stderr, "%s\n", message.c_str());
  Recover();
}

// --- The outline in the window --------------------------------------------------

int g_loadedSize = 0;
// KARMOLA_BENCH_EXPANDED=1: every command runs with the whole outline open
// (Expand fully of the root) instead of the root alone.
const bool g_fullyExpanded = qEnvironmentVariableIntValue("KARMOLA_BENCH_EXPANDED") == 1;

// Reads the outline of size from path into the window as Open does, the
// root open (or the whole outline, see above) and selected, the document
// unmodified (not timed).
void LoadOutlineFile(const std::string& path, int size) {
  if (g_loadedSize != size) {
    Gui([&] {
      View()->LoadFromFile(path);
      g_window->SetFileName(QString::fromStdString(path));
    });
    g_loadedSize = size;
  }
  Gui([&] {
    g_window->FModified = false;
    if (Items().GetCount() != size) throw std::runtime_error("the outline is not the one read");
    Root()->Expand(g_fullyExpanded);
    Root()->SetSelected(true);
    View()->scrollToTop();
  });
  Settle();
}

void LoadOutline(int size) { LoadOutlineFile(OneRootOutlinePath(size), size); }

// The root's middle child.
TTreeNode* Middle() { return Root()->GetItem(Root()->GetCount() / 2); }

// The menu item with caption in the open popup, reached with the arrow
// keys; true once it is the active one.
bool WalkToItem(const QString& caption) {
  for (int i = 0; i < 14; ++i) {
    const QString active = GuiValue<QString>([] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (menu == nullptr || menu->activeAction() == nullptr) return QString();
      return menu->activeAction()->text().remove(u'&').section(u'\t', 0, 0);
    });
    if (active == caption) return true;
    Step(kDown);
  }
  return false;
}

// The context menu of the tree (Shift+F10), on the item with caption.
void ContextMenuItem(const QString& caption) {
  Step(kContextMenu);
  const bool open =
      GuiValue<bool>([] { return QApplication::activePopupWidget() == g_window->PopupMenu1; });
  if (!open) throw std::runtime_error("the context menu did not open");
  if (!WalkToItem(caption)) throw std::runtime_error("no item " + caption.toStdString());
}

// The main menu through Alt and the arrow keys, on menu's item with caption.
void MainMenuItem(const QString& menu, const QString& caption) {
  Step(kAlt);
  for (int i = 0; i < 6; ++i) {
    const QString top = GuiValue<QString>([] {
      QAction* a = g_window->MainMenu1->activeAction();
      return a ? a->text().remove(u'&') : QString();
    });
    if (top.isEmpty()) throw std::runtime_error("Alt did not highlight the menu bar");
    if (top == menu) break;
    Step(kRight);
  }
  Step(kDown);
  if (!WalkToItem(caption)) throw std::runtime_error("no item " + caption.toStdString());
}

// Ctrl+O, the path typed into the file dialog's name field, and Enter,
// timed from Enter. Empty on success, else what went wrong.
std::string OpenThroughDialog(const std::string& path, int expectedCount, TSample& dialog,
                              TSample& open) {
  Gui([] { g_window->FModified = false; });
  const auto shown = Press(kOpen, false);
  if (!shown) return "Ctrl+O: no idle after it";
  dialog = *shown;
  WaitActive([] { return static_cast<QWidget*>(g_window->OpenDialog); }, "the open dialog");
  for (int attempt = 0;; ++attempt) {
    g_keyboard->Type(path);
    Settle();
    QString typed;
    for (int i = 0; i < 50; ++i) {
      typed = GuiValue<QString>([] {
        auto* field = g_window->OpenDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        return field ? field->text() : QString();
      });
      if (typed == QString::fromStdString(path)) break;
      std::this_thread::sleep_for(20ms);
    }
    if (typed == QString::fromStdString(path)) break;
    if (attempt == 2) return "the name field reads '" + typed.toStdString() + "'";
    Step(kSelectAll);
  }
  // The completion list, when it shows, is closed first, as a user would.
  if (GuiValue<bool>([] { return QApplication::activePopupWidget() != nullptr; })) Step(kEscape);
  if (GuiValue<bool>([] { return QApplication::activePopupWidget() != nullptr; }))
    return "the completion list stayed open";
  const auto done = Press(kReturn, true);
  if (!done) return "Enter in the open dialog: no idle after it within the time limit";
  open = *done;
  return GuiValue<std::string>([&]() -> std::string {
    if (QApplication::activeModalWidget() != nullptr) return "a window stayed open after Open";
    if (g_window->FFileName != QString::fromStdString(path)) return "the document was not named";
    if (Items().GetCount() != expectedCount)
      return "the outline has " + std::to_string(Items().GetCount()) + " nodes";
    return {};
  });
}

// --- The benchmarks ---------------------------------------------------------------

void NoteAccessibility(benchmark::State& state) {
  g_accessible = GuiValue<bool>([] { return QAccessible::isActive(); });
  state.counters["accessible"] = g_accessible ? 1 : 0;
}

// The outline reader alone, into an outline no window shows, replacing the
// previous one as Open does. It runs in the GUI thread, as the window's
// reader does, so that both allocate from the same heap.
class TReader {
 public:
  TReader() {
    Gui([this] { m_nodes = std::make_unique<TTreeNodes>(); });
  }
  ~TReader() {
    Gui([this] { m_nodes.reset(); });
  }
  double Load(const std::string& path) {
    double ms = 0;
    Gui([&] {
      const std::int64_t start = Now();
      LoadFromFile(*m_nodes, path);
      ms = Ms(start, Now());
    });
    return ms;
  }

 private:
  std::unique_ptr<TTreeNodes> m_nodes;
};

void BM_Open(benchmark::State& state, int size) {
  NoteAccessibility(state);
  const std::string path = OneRootOutlinePath(size);
  TFigure ours, dialog;
  std::vector<double> reader;
  TReader alone;
  for (auto _ : state) {
    TSample shown, open;
    const std::string error = OpenThroughDialog(path, size, shown, open);
    if (!error.empty()) return Fail(state, error);
    g_loadedSize = size;
    ours.Add(open);
    dialog.Add(shown);
    reader.push_back(alone.Load(path));
    state.SetIterationTime(open.idleMs / 1000);
  }
  Report(state, "open_dialog", size, dialog);
  Report(state, "open", size, ours, "LoadFromFile", Median(reader));
}

// One write of bytes with fsync, as a plain program would save them.
double WriteAndSync(const std::string& path, const std::string& bytes) {
  const std::int64_t start = Now();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
      ::fsync(fd) != 0)
    throw std::runtime_error("cannot write " + path);
  ::close(fd);
  return Ms(start, Now());
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void BM_Save(benchmark::State& state, int size) {
  NoteAccessibility(state);
  LoadOutline(size);
  const std::string path = OneRootOutlinePath(size);
  const std::string scratch = ScratchPath("plain-save.txt");
  TFigure ours;
  std::vector<double> plain;
  std::string saved;
  for (auto _ : state) {
    Gui([] { g_window->FModified = true; });
    Settle();
    const auto sample = Press(kSave, false);
    if (!sample) return Fail(state, "Ctrl+S: no idle after it within the time limit");
    const bool written = GuiValue<bool>([] { return !g_window->FModified; });
    if (!written) return Fail(state, "Ctrl+S did not save");
    if (saved.empty()) saved = ReadAll(path);  // the file as saved
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || static_cast<std::size_t>(info.st_size) != saved.size())
      return Fail(state, "the saved file changed size");
    ours.Add(*sample);
    Gui([&] { plain.push_back(WriteAndSync(scratch, saved)); });
    state.SetIterationTime(sample->idleMs / 1000);
  }
  state.counters["bytes"] = static_cast<double>(saved.size());
  Report(state, "save", size, ours, "write+fsync", Median(plain));
}

// One command whose key goes to the tree: prepare (untimed, GUI thread),
// then keys (untimed: opening a menu and walking to its item), then the
// timed key, then check (GUI thread: empty when the effect is there) and
// restore (GUI thread, untimed).
struct TCommand {
  std::string name;
  std::function<void()> prepare;
  std::function<void()> keys;
  TKey key;
  std::function<std::string()> check;
  std::function<void()> restore;
};

void RunCommand(benchmark::State& state, int size, const TCommand& command) {
  NoteAccessibility(state);
  LoadOutline(size);
  TFigure figure;
  for (auto _ : state) {
    try {
      if (command.prepare) Gui(command.prepare);
      Settle();
      if (command.keys) command.keys();
    } catch (const std::exception& e) {
      return Fail(state, command.name + ": " + e.what());
    }
    const auto sample = Press(command.key, true);
    if (!sample) return Fail(state, command.name + ": no paint and idle within the time limit");
    const std::string error = GuiValue<std::string>(command.check);
    if (!error.empty()) return Fail(state, command.name + ": " + error);
    figure.Add(*sample);
    if (command.restore) Gui(command.restore);
    state.SetIterationTime(sample->idleMs / 1000);
  }
  Gui([] { g_window->FModified = false; });
  Report(state, command.name, size, figure);
}

// State kept between a command's prepare, check and restore.
struct TTarget {
  TTreeNode* node = nullptr;
  TTreeNode* next = nullptr;  // its next sibling before the command
  TTreeNode* other = nullptr;
  int index = 0;
  int count = 0;
};

std::string Expect(bool ok, const char* what) { return ok ? std::string() : what; }

void BM_NewNode(benchmark::State& state, int size) {
  TTarget t;
  RunCommand(state, size,
             {"new_node_F11",
              [&] {
                t.node = Middle();
                t.node->SetSelected(true);
                t.count = Items().GetCount();
              },
              {},
              kF11,
              [&] {
                TTreeNode* added = View()->GetSelection();
                return Expect(Items().GetCount() == t.count + 1 && added != t.node &&
                                  added->GetParent() == Root(),
                              "no new node beside the selected one");
              },
              [&] { View()->GetSelection()->Delete(); }});
}

void BM_NewSubnode(benchmark::State& state, int size) {
  TTarget t;
  RunCommand(state, size,
             {"new_subnode_F12",
              [&] {
                t.node = Middle();
                t.node->SetSelected(true);
                t.count = Items().GetCount();
              },
              {},
              kF12,
              [&] {
                return Expect(Items().GetCount() == t.count + 1 &&
                                  View()->GetSelection()->GetParent() == t.node,
                              "no new node under the selected one");
              },
              [&] {
                View()->GetSelection()->Delete();
                t.node->Collapse(false);
              }});
}

// Ctrl+Del of the root's last child, the branch of a tenth of the nodes:
// the confirmation box (timed to idle with the box shown), then Enter in
// it, timed until the tree has painted without the branch.
void BM_DeleteBranch(benchmark::State& state, int size) {
  NoteAccessibility(state);
  LoadOutline(size);
  TFigure box, deletion;
  for (auto _ : state) {
    int before = 0;
    Gui([&] {
      TTreeNode* branch = Root()->GetItem(Root()->GetCount() - 1);
      if (branch->GetCount() == 0) throw std::runtime_error("the branch is missing");
      branch->SetSelected(true);
      before = Items().GetCount();
    });
    Settle();
    const auto asked = Press(kDelete, false);
    if (!asked) return Fail(state, "Ctrl+Del: no idle after it");
    try {
      WaitActive([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); },
                 "the confirmation box");
    } catch (const std::exception& e) {
      return Fail(state, e.what());
    }
    const auto sample = Press(kReturn, true);
    if (!sample) return Fail(state, "Enter in the confirmation box: no paint and idle in time");
    const bool gone = GuiValue<bool>([&] {
      return Items().GetCount() == before - BranchNodes(size) &&
             QApplication::activeModalWidget() == nullptr;
    });
    if (!gone) return Fail(state, "the branch was not deleted");
    box.Add(*asked);
    deletion.Add(*sample);
    Gui([&] {
      AddBranch(Items(), Root(), size);
      g_window->FModified = false;
    });
    state.SetIterationTime(sample->idleMs / 1000);
  }
  state.counters["branch_nodes"] = BranchNodes(size);
  Report(state, "delete_box", size, box);
  Report(state, "delete_branch", size, deletion);
}

// Up or down among the root's children, through the context menu; the
// node is put back after each run.
void Move(benchmark::State& state, int size, const char* name, const char* caption, int step) {
  TTarget t;
  RunCommand(state, size,
             {name,
              [&] {
                t.node = Middle();
                t.next = t.node->getNextSibling();
                t.index = t.node->Index();
                t.node->SetSelected(true);
              },
              [&] { ContextMenuItem(QString::fromUtf8(caption)); }, kReturn,
              [&] {
                return Expect(t.node->Index() == t.index + step && View()->GetSelection() == t.node,
                              "the node did not move");
              },
              [&] { t.node->MoveTo(t.next, TNodeAttachMode::naInsert); }});
}
void BM_MoveUp(benchmark::State& state, int size) { Move(state, size, "move_up", "Вверх", -1); }
void BM_MoveDown(benchmark::State& state, int size) { Move(state, size, "move_down", "Вниз", 1); }

// A level up: the first child of a child of the root in the middle
// becomes a child of the root.
void BM_LevelUp(benchmark::State& state, int size) {
  TTarget t;
  RunCommand(state, size,
             {"level_up",
              [&] {
                TTreeNode* parent = Middle();
                while (parent->GetCount() < 2) parent = parent->getNextSibling();
                t.other = parent;
                t.node = parent->GetItem(0);
                t.next = t.node->getNextSibling();
                t.node->SetSelected(true);
              },
              [&] { ContextMenuItem(QStringLiteral("На уровень вверх")); }, kReturn,
              [&] {
                return Expect(t.node->GetParent() == Root() && View()->GetSelection() == t.node,
                              "the node did not move a level up");
              },
              [&] { t.node->MoveTo(t.next, TNodeAttachMode::naInsert); }});
}

// A level down: the context menu's item opens the node-choosing dialog
// (timed from its Enter until the dialog is idle), Down chooses the first
// line, and the dialog's Enter is timed until the tree has painted.
void BM_LevelDown(benchmark::State& state, int size) {
  NoteAccessibility(state);
  LoadOutline(size);
  TFigure dialog, move;
  int lines = 0;
  for (auto _ : state) {
    TTarget t;
    Gui([&] {
      t.node = Middle();
      t.next = t.node->getNextSibling();
      t.node->SetSelected(true);
    });
    Settle();
    std::optional<TSample> shown, moved;
    TTreeNode* chosen = nullptr;
    try {
      ContextMenuItem(QStringLiteral("На уровень вниз"));
      shown = Press(kReturn, false);
      if (!shown) return Fail(state, "level down: the dialog did not open in time");
      WaitActive([] { return qobject_cast<TdlgSelectNode*>(QApplication::activeModalWidget()); },
                 "the node dialog");
      Step(kDown);
      Gui([&] {
        auto* box = qobject_cast<TdlgSelectNode*>(QApplication::activeModalWidget());
        chosen = box->ChosenNode();
        lines = box->lboxNodes->Count();
      });
      if (chosen == nullptr) return Fail(state, "level down: Down chose no line");
    } catch (const std::exception& e) {
      return Fail(state, std::string("level down: ") + e.what());
    }
    moved = Press(kReturn, true);
    if (!moved) return Fail(state, "level down: no paint and idle after the dialog's Enter");
    const bool ok = GuiValue<bool>([&] { return t.node->GetParent() == chosen; });
    if (!ok) return Fail(state, "level down: the node is not under the chosen one");
    dialog.Add(*shown);
    move.Add(*moved);
    Gui([&] {
      t.node->MoveTo(t.next, TNodeAttachMode::naInsert);
      chosen->Collapse(false);
      g_window->FModified = false;
    });
    state.SetIterationTime(moved->idleMs / 1000);
  }
  state.counters["dialog_lines"] = lines;
  Report(state, "level_down_dialog", size, dialog);
  Report(state, "level_down", size, move);
}

// Expand fully, then Collapse fully, of the root, from the main menu "Вид".
void BM_ExpandCollapseFully(benchmark::State& state, int size) {
  NoteAccessibility(state);
  LoadOutline(size);
  TTreeNode* deep = nullptr;  // a node with children at the deepest level
  Gui([&] {
    for (TTreeNode* n = Root(); n != nullptr; n = n->GetNext())
      if (n->GetChildren() && (deep == nullptr || n->GetLevel() > deep->GetLevel())) deep = n;
    Root()->Collapse(true);
  });
  TFigure expand, collapse;
  for (auto _ : state) {
    Gui([] { Root()->SetSelected(true); });
    Settle();
    std::optional<TSample> opened, closed;
    try {
      MainMenuItem(QStringLiteral("Вид"), QStringLiteral("Раскрыть узел полностью"));
      opened = Press(kReturn, true);
      if (!opened) return Fail(state, "Expand fully: no paint and idle in time");
      if (!GuiValue<bool>([&] { return Root()->GetExpanded() && deep->GetExpanded(); }))
        return Fail(state, "Expand fully left a branch closed");
      MainMenuItem(QStringLiteral("Вид"), QStringLiteral("Свернуть узел полностью"));
      closed = Press(kReturn, true);
      if (!closed) return Fail(state, "Collapse fully: no paint and idle in time");
      if (!GuiValue<bool>([&] { return !Root()->GetExpanded() && !deep->GetExpanded(); }))
        return Fail(state, "Collapse fully left a branch open");
    } catch (const std::exception& e) {
      return Fail(state, e.what());
    }
    expand.Add(*opened);
    collapse.Add(*closed);
    state.SetIterationTime((opened->idleMs + closed->idleMs) / 1000);
  }
  Gui([] { Root()->Expand(false); });
  Report(state, "expand_fully", size, expand);
  Report(state, "collapse_fully", size, collapse);
}

// The resident memory of a program that has done nothing but open its
// window and read one outline: the child process bench_window starts with
// --outline-memory SIZE PATH. The process that runs the other cases holds
// their leftovers (freed memory the heap keeps, the reader's outline, the
// files' texts), so its own resident size says little of the outline's.
struct TOutlineMemory {
  double emptyWindow = 0;  // bytes, the window up, no outline
  double rootOpen = 0;     // bytes, the outline read, the root alone open
  double allOpen = 0;      // bytes, every node open
};

const char kMemoryOption[] = "--outline-memory";
const char kMemoryLine[] = "outline-memory";

// The child's side: prints one line "outline-memory EMPTY ROOT_OPEN ALL_OPEN".
void MeasureOutlineMemory(int size, const std::string& path) {
  TOutlineMemory m;
  m.emptyWindow = ResidentBytes();
  LoadOutlineFile(path, size);
  Gui([] {
    Root()->Collapse(true);
    Root()->Expand(false);
  });
  Settle();
  m.rootOpen = ResidentBytes();
  Gui([] { Root()->Expand(true); });
  Settle();
  m.allOpen = ResidentBytes();
  std::printf("%s %.0f %.0f %.0f\n", kMemoryLine, m.emptyWindow, m.rootOpen, m.allOpen);
  std::fflush(stdout);
}

// The parent's side: runs the child on the outline of size and reads its line.
TOutlineMemory OutlineMemoryOfItsOwn(int size) {
  const std::string path = OneRootOutlinePath(size);
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string command =
      "'" + self + "' " + kMemoryOption + " " + std::to_string(size) + " '" + path + "'";
  FILE* child = ::popen(command.c_str(), "r");
  if (child == nullptr) throw std::runtime_error("cannot start " + command);
  std::string output;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, child)) > 0;)
    output.append(buffer, n);
  const int status = ::pclose(child);
  TOutlineMemory m;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string tag;
    if (words >> tag && tag == kMemoryLine && words >> m.emptyWindow >> m.rootOpen >> m.allOpen)
      return m;
  }
  throw std::runtime_error("the memory child (status " + std::to_string(status) +
                           ") printed no figures: " + output);
}

struct TMemoryResult {
  int size;
  double emptyWindow, rootOpen, allOpen;  // medians; per node for the last two
};
std::vector<TMemoryResult> g_memory;

// The growth of the resident memory over the empty window, per node, with
// the outline open: the root alone open, then every node; each run in a
// process of its own.
void BM_Memory(benchmark::State& state, int size) {
  std::vector<double> empty, rootOpen, allOpen;
  for (auto _ : state) {
    const std::int64_t start = Now();
    TOutlineMemory m;
    try {
      m = OutlineMemoryOfItsOwn(size);
    } catch (const std::exception& e) {
      return Fail(state, e.what());
    }
    empty.push_back(m.emptyWindow);
    rootOpen.push_back((m.rootOpen - m.emptyWindow) / size);
    allOpen.push_back((m.allOpen - m.emptyWindow) / size);
    state.SetIterationTime(Ms(start, Now()) / 1000);
  }
  const TMemoryResult r{size, Median(empty), Median(rootOpen), Median(allOpen)};
  g_memory.push_back(r);
  state.counters["empty_window_mb"] = r.emptyWindow / 1e6;
  state.counters["rss_growth_per_node_root_open"] = r.rootOpen;
  state.counters["rss_growth_per_node_all_open"] = r.allOpen;
  std::printf(
      "resident memory over the empty window (%.1f MB) with %d nodes, in a process of its own: "
      "%.1f B per node with the root open, %.1f B per node with every node open\n",
      r.emptyWindow / 1e6, size, r.rootOpen, r.allOpen);
}

// End in the tree (to the last visible node), then Home.
void BM_EndHome(benchmark::State& state, int size) {
  NoteAccessibility(state);
  LoadOutline(size);
  TFigure end, home;
  for (auto _ : state) {
    TTreeNode* last = nullptr;
    Gui([&] {
      Middle()->SetSelected(true);
      last = Root();
      while (last->GetExpanded() && last->GetChildren()) last = last->GetItem(last->GetCount() - 1);
    });
    Settle();
    const auto atEnd = Press(kEnd, true);
    if (!atEnd) return Fail(state, "End: no paint and idle in time");
    if (GuiValue<TTreeNode*>([] { return View()->GetSelection(); }) != last)
      return Fail(state, "End did not select the last node");
    const auto atHome = Press(kHome, true);
    if (!atHome) return Fail(state, "Home: no paint and idle in time");
    if (GuiValue<TTreeNode*>([] { return View()->GetSelection(); }) != Root())
      return Fail(state, "Home did not select the root");
    end.Add(*atEnd);
    home.Add(*atHome);
    state.SetIterationTime(atEnd->idleMs / 1000);
  }
  Report(state, "end", size, end);
  Report(state, "home", size, home);
}

// Type-ahead with every node open, the root selected: a key whose
// character starts no label (the period: the generated labels start with
// letters and digits), searched through every row; and the same key when
// only the last row's label starts with it. Each key starts a new search
// (the input interval is set to nothing while this runs). Against the same
// key at 10,000 nodes, and against Qt's own keyboardSearch called in the
// same run (timed alone, without the key's way and the paint; our search
// called the same way beside it).
void BM_TypeAhead(benchmark::State& state, int size) {
  NoteAccessibility(state);
  LoadOutline(size);
  const int interval = GuiValue<int>([] {
    const int old = QApplication::keyboardInputInterval();
    QApplication::setKeyboardInputInterval(0);
    Root()->Expand(true);
    return old;
  });
  auto timed = [](const std::function<void()>& search) {
    return GuiValue<double>([&] {
      const std::int64_t start = Now();
      search();
      return Ms(start, Now());
    });
  };
  TFigure none, far;
  std::vector<double> qtNone, oursNone;
  for (auto _ : state) {
    TTreeNode* last = nullptr;
    std::string lastText;
    Gui([&] {
      last = Items().GetVisibleNode(Items().VisibleCount() - 1);
      lastText = last->Text();
      Root()->SetSelected(true);
      View()->scrollToTop();
    });
    Settle();
    const auto nothing = Press(kPeriod, false);  // nothing to paint
    if (!nothing)
      return Fail(state, "type-ahead: no paint and idle after a key that matches nothing");
    if (GuiValue<TTreeNode*>([] { return View()->GetSelection(); }) != Root())
      return Fail(state, "type-ahead: a key that matches nothing moved the selection");
    qtNone.push_back(timed([] { View()->QAbstractItemView::keyboardSearch(QStringLiteral(".")); }));
    oursNone.push_back(timed([] { View()->keyboardSearch(QStringLiteral(".")); }));
    Gui([&] { last->SetText(". the last row"); });
    Settle();
    const auto found = Press(kPeriod, true);
    const bool selected = GuiValue<bool>([&] {
      const bool ok = View()->GetSelection() == last;
      last->SetText(lastText);
      Root()->SetSelected(true);
      View()->scrollToTop();
      return ok;
    });
    if (!found)
      return Fail(state, "type-ahead: no paint and idle after a key that matches far away");
    if (!selected) return Fail(state, "type-ahead: the key did not select the last row");
    none.Add(*nothing);
    far.Add(*found);
    state.SetIterationTime(nothing->idleMs / 1000);
  }
  Gui([&] {
    QApplication::setKeyboardInputInterval(interval);
    Root()->Collapse(true);
    Root()->Expand(g_fullyExpanded);
  });
  state.counters["rows"] = size;
  Report(state, "typeahead_none", size, none);
  Report(state, "typeahead_far", size, far);
  // The searches alone, ours and Qt's, with no key, paint or idle around them.
  TFigure alone;
  for (const double ms : oursNone) alone.Add({ms, ms, ms});
  Report(state, "typeahead_none_call", size, alone, "Qt's search", Median(qtNone));
}

// A file of one 200 MB line: Open (against the reader alone), then F11,
// F12, Up, Home and End on the outline it gives.
void BM_LongLine(benchmark::State& state, const std::string& kind) {
  NoteAccessibility(state);
  const std::string path = LongLinePath(kind);
  g_loadedSize = 0;
  TFigure open, f11, f12, up, home, end;
  std::vector<double> reader;
  TReader alone;
  for (auto _ : state) {
    TSample shown, opened;
    const std::string error = OpenThroughDialog(path, 1, shown, opened);
    if (!error.empty()) return Fail(state, kind + ": " + error);
    open.Add(opened);
    struct TStep {
      const TKey& key;
      TFigure& figure;
      int count;
      const char* what;
    };
    for (const TStep& step :
         {TStep{kF11, f11, 2, "F11"}, TStep{kF12, f12, 3, "F12"}, TStep{kUp, up, 3, "Up"},
          TStep{kHome, home, 3, "Home"}, TStep{kEnd, end, 3, "End"}}) {
      const auto sample = Press(step.key, true);
      if (!sample) return Fail(state, kind + ": " + step.what + ": no paint and idle in time");
      const std::string effect = GuiValue<std::string>([&]() -> std::string {
        TTreeNode* selected = View()->GetSelection();
        if (Items().GetCount() != step.count) return "wrong node count";
        TTreeNode* first = Items().GetFirstNode();
        TTreeNode* second = first->getNextSibling();
        const TTreeNode* want = step.count == 2 ? second
                                : step.key.qtKey == Qt::Key_F12 || step.key.qtKey == Qt::Key_End
                                    ? second->GetItem(0)
                                : step.key.qtKey == Qt::Key_Up ? second
                                                               : first;
        return selected == want ? std::string() : "the selection is not where the key puts it";
      });
      if (!effect.empty()) return Fail(state, kind + ": " + step.what + ": " + effect);
      step.figure.Add(*sample);
    }
    reader.push_back(alone.Load(path));
    state.SetIterationTime(opened.idleMs / 1000);
  }
  Gui([] { g_window->FModified = false; });
  const std::string tag = "long_" + kind;
  Report(state, tag + "_open", 1, open, "LoadFromFile", Median(reader));
  Report(state, tag + "_F11", 1, f11);
  Report(state, tag + "_F12", 1, f12);
  Report(state, tag + "_Up", 1, up);
  Report(state, tag + "_Home", 1, home);
  Report(state, tag + "_End", 1, end);
}

// --- A chain 100,000 levels deep -------------------------------------------------

// Each node the only child of the one above, every node open. The baseline,
// in the same iterations, is a flat outline of as many rows: one root and
// its children. In each, with the last row's node selected (the deepest node
// of the chain): F11 (a new last sibling of it), Home (to the top) and End
// (back to the new node), each timed until idle; the new node goes again.
constexpr int kChainDepth = 100'000;

struct TDeepFigures {
  TFigure f11, home, end;
};

// Replaces the window's outline with the chain or the flat outline, all
// open, the last row's node selected (not timed).
void BuildDeepOrFlat(bool deep) {
  Gui([deep] {
    TTreeNodes& items = Items();
    items.BeginUpdate();
    items.Clear();
    TTreeNode* parent = items.AddChild(nullptr, "0");
    TTreeNode* root = parent;
    for (int i = 1; i < kChainDepth; ++i) {
      TTreeNode* node = items.AddChild(parent, std::to_string(i));
      if (deep) parent = node;
    }
    items.EndUpdate();
    root->Expand(true);
    items.GetVisibleNode(items.VisibleCount() - 1)->SetSelected(true);
    g_window->FModified = false;
  });
  g_loadedSize = 0;  // the next benchmark reads its outline again
  Settle();
}

// One run of the three keys on the outline in the window; empty on success.
std::string RunDeepKeys(TDeepFigures& figures) {
  TTreeNode* last = nullptr;
  int count = 0;
  Gui([&] {
    last = Items().GetVisibleNode(Items().VisibleCount() - 1);
    last->SetSelected(true);
    count = Items().GetCount();
  });
  Settle();
  const auto added = Press(kF11, true);
  if (!added) return "F11: no paint and idle in time";
  TTreeNode* node = GuiValue<TTreeNode*>([] { return View()->GetSelection(); });
  const bool beside = GuiValue<bool>([&] {
    return Items().GetCount() == count + 1 && node != last &&
           node->GetParent() == last->GetParent() && node->getPrevSibling() == last &&
           Items().VisibleRowOf(node) == Items().VisibleCount() - 1;
  });
  if (!beside) return "F11 did not add the node after the selected one";
  const auto home = Press(kHome, true);
  if (!home) return "Home: no paint and idle in time";
  if (GuiValue<TTreeNode*>([] { return View()->GetSelection(); }) != Root())
    return "Home did not select the top node";
  const auto end = Press(kEnd, true);
  if (!end) return "End: no paint and idle in time";
  if (GuiValue<TTreeNode*>([] { return View()->GetSelection(); }) != node)
    return "End did not select the new node";
  Gui([&] {
    node->Delete();
    g_window->FModified = false;
  });
  figures.f11.Add(*added);
  figures.home.Add(*home);
  figures.end.Add(*end);
  return {};
}

void BM_DeepChain(benchmark::State& state) {
  NoteAccessibility(state);
  TDeepFigures deep, flat;
  for (auto _ : state) {
    // Both shapes each iteration, so that they share the machine's moods.
    BuildDeepOrFlat(false);
    std::string error = RunDeepKeys(flat);
    if (!error.empty()) return Fail(state, "flat outline: " + error);
    BuildDeepOrFlat(true);
    error = RunDeepKeys(deep);
    if (!error.empty()) return Fail(state, "deep chain: " + error);
    state.SetIterationTime((deep.f11.idle.back() + deep.home.idle.back() + deep.end.idle.back()) /
                           1000);
  }
  Gui([] {
    Items().Clear();
    g_window->FModified = false;
  });
  Report(state, "deep_F11", kChainDepth, deep.f11, "flat F11", Median(flat.f11.idle));
  Report(state, "deep_Home", kChainDepth, deep.home, "flat Home", Median(flat.home.idle));
  Report(state, "deep_End", kChainDepth, deep.end, "flat End", Median(flat.end.idle));
}

// --- Open and Save of large files against the plain work (File/...) ---------------
//
// Registered when the filter names them (--benchmark_filter=File/), at
// 1,000,000 and 10,000,000 nodes: Open through the dialog against one read
// of the same file split into lines (no nodes), and Save on the disk (the
// scratch folder under TMPDIR) and on tmpfs (/dev/shm) against one write of
// the same bytes with fsync into the same folder. In every iteration the
// command and its baseline run one after the other, the order swapped every
// other time, so that both meet the page cache and the disk in the same
// state.

constexpr int kFileSizes[] = {1'000'000, 10'000'000};

// One read of the whole file into fresh memory, then a split into lines by
// the reader's rules with the leading tabs and spaces counted, as a program
// that only looks at the lines would do; the line count.
std::size_t ReadAndSplit(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) throw std::runtime_error("cannot read " + path);
  const auto size = static_cast<std::size_t>(st.st_size);
  std::unique_ptr<char[]> data(new char[size + 1]);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::read(fd, data.get() + done, size - done);
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  ::close(fd);
  data[done] = '\0';
  std::size_t lines = 0, levels = 0;
  const char* p = data.get();
  while (*p) {
    const char* start = p;
    while (*p != '\r' && *p != '\n' && *p) ++p;
    const char* text = start;
    while (text < p && (*text == '\t' || *text == ' ')) ++text;
    levels += static_cast<std::size_t>(text - start);
    ++lines;
    if (*p == '\r') ++p;
    if (*p == '\n') ++p;
  }
  benchmark::DoNotOptimize(levels);
  return lines;
}

void BM_FileOpen(benchmark::State& state, int size) {
  NoteAccessibility(state);
  const std::string path = OneRootOutlinePath(size);
  TFigure ours;
  std::vector<double> plain, reader;
  TReader alone;
  for (auto _ : state) {
    auto baseline = [&] {
      std::size_t lines = 0;
      Gui([&] {
        const std::int64_t start = Now();
        lines = ReadAndSplit(path);
        plain.push_back(Ms(start, Now()));
      });
      if (lines != static_cast<std::size_t>(size)) throw std::runtime_error("the split lost lines");
    };
    if (ours.idle.size() % 2 == 1) baseline();
    TSample shown, open;
    const std::string error = OpenThroughDialog(path, size, shown, open);
    if (!error.empty()) return Fail(state, error);
    g_loadedSize = size;
    ours.Add(open);
    if (ours.idle.size() % 2 == 1) baseline();
    reader.push_back(alone.Load(path));
    state.SetIterationTime(open.idleMs / 1000);
  }
  state.counters["load_from_file_ms"] = Median(reader);
  Report(state, "file_open", size, ours, "read+split", Median(plain));
}

// A folder of this run's own on tmpfs, removed at the end.
const std::string& TmpfsFolder() {
  static const std::string folder = [] {
    std::string pattern = "/dev/shm/bench-window-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder in /dev/shm");
    static const std::string removeAtExit = pattern;
    std::atexit([] {
      const std::string command = "rm -rf '" + removeAtExit + "'";
      if (std::system(command.c_str()) != 0) std::fprintf(stderr, "%s failed\n", command.c_str());
    });
    return pattern;
  }();
  return folder;
}

// Ctrl+S of the outline of size read from a copy of its file in folder
// (the document is that copy), against one write of the saved bytes with
// fsync into the same folder.
void BM_FileSave(benchmark::State& state, int size, const std::string& folder) {
  NoteAccessibility(state);
  const std::string document = folder + "/saved-" + std::to_string(size) + ".txt";
  const std::string scratch = folder + "/plain-save-" + std::to_string(size) + ".txt";
  std::string saved = ReadAll(OneRootOutlinePath(size));
  { std::ofstream(document, std::ios::binary) << saved; }
  // Opened as a user would, so that the window knows the file as read.
  TSample shown, open;
  const std::string error = OpenThroughDialog(document, size, shown, open);
  g_loadedSize = 0;  // named after the copy: LoadOutline reads the outline again
  if (!error.empty()) return Fail(state, error);
  Gui([] {
    Root()->Expand(g_fullyExpanded);
    Root()->SetSelected(true);
    View()->scrollToTop();
  });
  Settle();
  TFigure ours;
  std::vector<double> plain;
  for (auto _ : state) {
    auto baseline = [&] { Gui([&] { plain.push_back(WriteAndSync(scratch, saved)); }); };
    if (ours.idle.size() % 2 == 1) baseline();
    Gui([] { g_window->FModified = true; });
    Settle();
    const auto sample = Press(kSave, false);
    if (!sample) return Fail(state, "Ctrl+S: no idle after it within the time limit");
    if (!GuiValue<bool>([] { return !g_window->FModified; }))
      return Fail(state, "Ctrl+S did not save");
    if (ReadAll(document) != saved) return Fail(state, "the saved bytes are not the file's");
    ours.Add(*sample);
    if (ours.idle.size() % 2 == 1) baseline();
    state.SetIterationTime(sample->idleMs / 1000);
  }
  ::unlink(scratch.c_str());
  ::unlink(document.c_str());
  state.counters["bytes"] = static_cast<double>(saved.size());
  Report(state, folder == TmpfsFolder() ? "file_save_tmpfs" : "file_save_disk", size, ours,
         "write+fsync", Median(plain));
}

void Register(const std::string& name, std::function<void(benchmark::State&)> run) {
  benchmark::RegisterBenchmark(name.c_str(), [run](benchmark::State& state) { run(state); })
      ->UseManualTime()
      ->Iterations(kRuns)
      ->Unit(benchmark::kMillisecond);
}

// --- Ten million nodes (--large) ---------------------------------------------

// A pre-order walk over top's subtree that reads each node once: what any
// pass over the nodes costs at least. The child counts are summed so that
// the walk is not optimised away.
double PlainWalkMs(TTreeNode* top, long long& sum) {
  const std::int64_t start = Now();
  for (TTreeNode* node = top; node != nullptr;) {
    sum += node->GetCount();
    if (node->GetCount() > 0) {
      node = node->GetItem(0);
      continue;
    }
    while (node != top && node->getNextSibling() == nullptr) node = node->GetParent();
    node = node == top ? nullptr : node->getNextSibling();
  }
  return Ms(start, Now());
}

// The baselines of the 10M cases, in the same run: the plain walk over the
// whole outline and over the branch that DeleteBranch removes.
void BM_PlainWalk(benchmark::State& state, int size) {
  LoadOutline(size);
  std::vector<double> all, branch;
  long long sum = 0;
  for (auto _ : state) {
    Gui([&] {
      all.push_back(PlainWalkMs(Root(), sum));
      branch.push_back(PlainWalkMs(Root()->GetItem(Root()->GetCount() - 1), sum));
    });
    state.SetIterationTime(all.back() / 1000);
  }
  state.counters["sum"] = static_cast<double>(sum);
  // Run in the GUI thread in one piece, a walk stalls it for its whole time.
  g_results.push_back({"plain_walk/" + std::to_string(size), Median(all), Median(all), {}, -1});
  g_results.push_back(
      {"plain_walk_branch/" + std::to_string(size), Median(branch), Median(branch), {}, -1});
}

void PrintTenMillion() {
  auto median = [](const std::string& name) {
    for (const TResult& r : g_results)
      if (r.name == name) return r.ms;
    return -1.0;
  };
  const std::string size = "/" + std::to_string(kLargeSize);
  const double all = median("plain_walk" + size);
  const double branch = median("plain_walk_branch" + size);
  if (all <= 0) return;
  std::printf("\n%-34s %12s  %-18s %10s %8s\n", "10M nodes", "median ms", "baseline", "median ms",
              "ratio");
  const std::pair<const char*, bool> rows[] = {
      {"expand_fully", true}, {"collapse_fully", true}, {"delete_branch", false}};
  for (const auto& [what, whole] : rows) {
    const double ms = median(what + size);
    const double base = whole ? all : branch;
    if (ms < 0 || base <= 0) continue;
    std::printf("%-34s %12.1f  %-18s %10.1f %8.2f\n", (what + size).c_str(), ms,
                whole ? "walk of all nodes" : "walk of the branch", base, ms / base);
  }
  std::fflush(stdout);
}

void RegisterFileCases() {
  for (const int size : kFileSizes) {
    const std::string n = std::to_string(size);
    Register("File/Open/" + n, [size](benchmark::State& state) { BM_FileOpen(state, size); });
    Register("File/Save/disk/" + n, [size](benchmark::State& state) {
      BM_FileSave(state, size, ScratchPath("").substr(0, ScratchPath("").size() - 1));
    });
    Register("File/Save/tmpfs/" + n,
             [size](benchmark::State& state) { BM_FileSave(state, size, TmpfsFolder()); });
  }
}

void RegisterAll(bool longLines) {
  using F = void (*)(benchmark::State&, int);
  const std::pair<const char*, F> commands[] = {
      {"Open", BM_Open},
      {"Save", BM_Save},
      {"NewNode", BM_NewNode},
      {"NewSubnode", BM_NewSubnode},
      {"DeleteBranch", BM_DeleteBranch},
      {"MoveUp", BM_MoveUp},
      {"MoveDown", BM_MoveDown},
      {"LevelUp", BM_LevelUp},
      {"LevelDown", BM_LevelDown},
      {"ExpandCollapseFully", BM_ExpandCollapseFully},
      {"EndHome", BM_EndHome},
      {"TypeAhead", BM_TypeAhead},
      {"Memory", BM_Memory},
  };
  // Every command at 10,000 nodes first: the baselines of the larger sizes.
  for (const int size : Sizes())
    for (const auto& [name, run] : commands) {
      // The plain walks the 10M cases are compared with come first.
      if (size == kLargeSize && run == commands[0].second)
        Register("PlainWalk/" + std::to_string(size),
                 [size](benchmark::State& state) { BM_PlainWalk(state, size); });
      Register(std::string(name) + "/" + std::to_string(size),
               [run = run, size](benchmark::State& state) { run(state, size); });
    }
  if (!longLines) return;
  for (const char* kind : {"letter", "cyrillic", "random", "words"})
    Register(std::string("LongLine/") + kind,
             [kind = std::string(kind)](benchmark::State& state) { BM_LongLine(state, kind); });
}

// Apart from the commands at the three sizes: its own outlines.
void RegisterDeepChain() {
  Register("DeepChain", [](benchmark::State& state) { BM_DeepChain(state); });
}

void PrintSummary() {
  std::printf("\n%-34s %12s %10s  %-14s %12s %8s\n", "command/nodes", "median ms", "stall ms",
              "baseline", "median ms", "ratio");
  for (const TResult& r : g_results) {
    if (r.baselineMs > 0)
      std::printf("%-34s %12.1f %10.1f  %-14s %12.1f %8.2f\n", r.name.c_str(), r.ms, r.stallMs,
                  r.baseline.c_str(), r.baselineMs, r.ms / r.baselineMs);
    else
      std::printf("%-34s %12.1f %10.1f\n", r.name.c_str(), r.ms, r.stallMs);
  }
  if (!g_memory.empty())
    std::printf("\n%-14s %16s %22s %22s\n", "memory/nodes", "empty window MB",
                "B a node, root open", "B a node, all open");
  for (const TMemoryResult& m : g_memory)
    std::printf("%-14d %16.1f %22.1f %22.1f\n", m.size, m.emptyWindow / 1e6, m.rootOpen, m.allOpen);
  std::printf("accessibility active (QAccessible::isActive): %s\n", g_accessible ? "yes" : "no");
  std::fflush(stdout);
}

// Takes bench_window's own options out of argv: --large, and the memory
// child's --outline-memory SIZE PATH (size 0 when absent).
void TakeOptions(int& argc, char** argv, int& memorySize, std::string& memoryPath) {
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--large") {
      g_large = true;
    } else if (arg == kMemoryOption && i + 2 < argc) {
      memorySize = std::atoi(argv[i + 1]);
      memoryPath = argv[i + 2];
      i += 2;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  argv[argc] = nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  int memorySize = 0;
  std::string memoryPath;
  TakeOptions(argc, argv, memorySize, memoryPath);
  TXKeyboard::InitThreads();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
  TBenchApplication app(argc, argv);
  if (QGuiApplication::platformName() != QLatin1String("xcb")) {
    std::fprintf(stderr,
                 "bench_window needs the xcb platform in an X server with a window manager\n");
    return 1;
  }
  TApplication::Initialize(app);
  QTranslator qtTexts;
  if (qtTexts.load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(&qtTexts);
  TApplication::SetTitle(QStringLiteral("Karmola"));
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                   &app, &OnAboutToBlock);
  app.setQuitOnLastWindowClosed(false);
  CreateStallTimer(&app);

  if (memorySize == 0) {
    benchmark::Initialize(&argc, argv);
    RegisterAll(benchmark::GetBenchmarkFilter().find("LongLine") != std::string::npos);
    RegisterDeepChain();
    if (benchmark::GetBenchmarkFilter().find("File/") != std::string::npos) RegisterFileCases();
  }

  int result = 0;
  std::thread runner([&] {
    try {
      StartWindow();
      if (memorySize > 0) {
        MeasureOutlineMemory(memorySize, memoryPath);
      } else {
        benchmark::RunSpecifiedBenchmarks();
        PrintSummary();
        PrintTenMillion();
      }
      Gui([] {
        g_window->FModified = false;
        delete g_window;
        g_window = nullptr;
      });
    } catch (const std::exception& e) {
      std::fprintf(stderr, "bench_window: %s\n", e.what());
      result = 1;
    }
    g_keyboard.reset();
    QMetaObject::invokeMethod(
        qApp, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
  });
  QApplication::exec();
  runner.join();
  if (memorySize == 0) benchmark::Shutdown();
  return result;
}
