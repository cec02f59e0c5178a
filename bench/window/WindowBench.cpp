// The real main window on a real X server, driven by keys that travel
// through the server as a user's do (XTest, then xcb, then Qt). Each
// command is timed from the moment its key is sent until
//   key:   the key press has reached the program (its first event for it),
//   paint: the tree's last paint after it,
//   idle:  the event loop has gone to sleep with nothing left to do (it
//          stays asleep for 50 ms), the tree painted.
// Every run checks the command's effect, so a lost key fails the benchmark
// instead of being timed.
//
// Outlines of 10,000, 100,000 and 1,000,000 nodes under one root. Open and
// Save have their own baselines in the same iterations (the outline reader
// alone; one write of the saved bytes with fsync); the other commands at
// 100,000 and 1,000,000 nodes are compared with the same command at 10,000
// nodes in the same run. The files of one 200 MB line are opened only when
// asked for: --benchmark_filter=LongLine (or LongLine/words and so on); so
// are Open and Save of 1,000,000 and 10,000,000 nodes against the plain
// work, Save on the disk and on tmpfs: --benchmark_filter=File/ (see
// BM_FileOpen and BM_FileSave).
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
#include <QTranslator>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

std::int64_t Now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
double Ms(std::int64_t from, std::int64_t to) { return static_cast<double>(to - from) / 1e6; }

constexpr std::int64_t kQuietNs = 50'000'000;  // asleep this long: idle
constexpr double kCommandTimeoutS = 120;
constexpr auto kWindowTimeout = 300s;  // the GUI thread not answering at all
constexpr int kRuns = 7;
constexpr int kSizes[] = {10'000, 100'000, 1'000'000};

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

// The program's application object, watching every event it delivers.
class TBenchApplication : public TApplicationObject {
 public:
  using TApplicationObject::TApplicationObject;

  bool notify(QObject* receiver, QEvent* event) override {
    if (!g_probe.armed.load()) return TApplicationObject::notify(receiver, event);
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

struct TSample {
  double keyMs = 0, paintMs = 0, idleMs = 0;
};

// Sends key and waits until the program is idle after it (and, with
// needPaint, after the tree's paint); nothing on a timeout.
std::optional<TSample> Press(const TKey& key, bool needPaint, double timeoutS = kCommandTimeoutS) {
  g_probe.keyAt.store(0);
  g_probe.paintAt.store(0);
  g_probe.idleAt.store(0);
  g_probe.key.store(key.qtKey);
  g_probe.needPaint.store(needPaint);
  g_probe.armed.store(true);
  const std::int64_t start = Now();
  g_keyboard->Tap(key.keysym, key.control, key.shift);
  for (;;) {
    std::this_thread::sleep_for(1ms);
    const std::int64_t idle = g_probe.idleAt.load();
    const std::int64_t now = Now();
    if (idle != 0 && now - idle >= kQuietNs) break;
    if (Ms(start, now) > timeoutS * 1000) {
      g_probe.armed.store(false);
      return std::nullopt;
    }
  }
  g_probe.armed.store(false);
  TSample sample;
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

// The resident memory of the program with its window up and no outline.
double g_emptyWindowBytes = 0;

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
  g_emptyWindowBytes = ResidentBytes();
}

// --- Figures ------------------------------------------------------------------

struct TFigure {
  std::vector<double> key, paint, idle;
  void Add(const TSample& s) {
    key.push_back(s.keyMs);
    paint.push_back(s.paintMs);
    idle.push_back(s.idleMs);
  }
};

struct TResult {
  std::string name;
  double ms;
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
  g_results.push_back({what + "/" + std::to_string(size), idle, base, baselineMs});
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

// Reads the outline of size into the window as Open does, the root open
// (or the whole outline, see above) and selected, the document unmodified
// (not timed).
void LoadOutline(int size) {
  const std::string path = OneRootOutlinePath(size);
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

// The growth of the program's resident memory over the empty window, per
// node, with the outline open: the root alone open, then every node.
void BM_Memory(benchmark::State& state, int size) {
  LoadOutline(size);
  double collapsed = 0, expanded = 0;
  for (auto _ : state) {
    Gui([] {
      Root()->Collapse(true);
      Root()->Expand(false);
    });
    Settle();
    collapsed = ResidentBytes();
    Gui([] { Root()->Expand(true); });
    Settle();
    expanded = ResidentBytes();
    state.SetIterationTime(0.001);
  }
  Gui([] {
    Root()->Collapse(true);
    Root()->Expand(g_fullyExpanded);
  });
  const double rootOpen = (collapsed - g_emptyWindowBytes) / size;
  const double allOpen = (expanded - g_emptyWindowBytes) / size;
  state.counters["rss_growth_per_node_root_open"] = rootOpen;
  state.counters["rss_growth_per_node_all_open"] = allOpen;
  std::printf(
      "resident memory over the empty window (%.1f MB) with %d nodes: %.1f B per node "
      "with the root open, %.1f B per node with every node open\n",
      g_emptyWindowBytes / 1e6, size, rootOpen, allOpen);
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
  {
    std::ofstream(document, std::ios::binary) << saved;
  }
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
    if (!GuiValue<bool>([] { return !g_window->FModified; })) return Fail(state, "Ctrl+S did not save");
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
      {"Memory", BM_Memory},
  };
  // Every command at 10,000 nodes first: the baselines of the larger sizes.
  for (const int size : kSizes)
    for (const auto& [name, run] : commands)
      if (run != BM_Memory || size == kSizes[2])
        Register(std::string(name) + "/" + std::to_string(size),
                 [run = run, size](benchmark::State& state) { run(state, size); });
  if (!longLines) return;
  for (const char* kind : {"letter", "cyrillic", "random", "words"})
    Register(std::string("LongLine/") + kind,
             [kind = std::string(kind)](benchmark::State& state) { BM_LongLine(state, kind); });
}

void PrintSummary() {
  std::printf("\n%-34s %12s  %-14s %12s %8s\n", "command/nodes", "median ms", "baseline",
              "median ms", "ratio");
  for (const TResult& r : g_results) {
    if (r.baselineMs > 0)
      std::printf("%-34s %12.1f  %-14s %12.1f %8.2f\n", r.name.c_str(), r.ms, r.baseline.c_str(),
                  r.baselineMs, r.ms / r.baselineMs);
    else
      std::printf("%-34s %12.1f\n", r.name.c_str(), r.ms);
  }
  std::printf("accessibility active (QAccessible::isActive): %s\n", g_accessible ? "yes" : "no");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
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

  benchmark::Initialize(&argc, argv);
  RegisterAll(benchmark::GetBenchmarkFilter().find("LongLine") != std::string::npos);
  if (benchmark::GetBenchmarkFilter().find("File/") != std::string::npos) RegisterFileCases();

  int result = 0;
  std::thread runner([&] {
    try {
      StartWindow();
      benchmark::RunSpecifiedBenchmarks();
      PrintSummary();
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
  benchmark::Shutdown();
  return result;
}
