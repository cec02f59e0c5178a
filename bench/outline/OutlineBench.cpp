// The outline core against baselines measured in the same run:
//   load   LoadFromFile  vs one read of the file, split into lines, leading
//          tabs counted (no tree)                         target <= 4x at 1M
//   save   SaveToFile    vs one buffered write of the same bytes to a new
//          file, both with fsync                          target <= 1.5x;
//          also the two in turns within the same iterations, at 1M
//   index  GetNodeFromIndex(0 .. count-1), time a step at 1M vs at 10k
//                                                         target <= 1.5x
//   memory peak resident growth of a fresh process that loads 1M nodes,
//          per node                                       target <= 120 bytes;
//          also for one root with 1M children
//   rows   on 1M nodes, all expanded: GetVisibleNode at random rows and
//          VisibleRowOf of random nodes, vs one GetNext step from a random
//          node (a random node's memory, the least a lookup can touch) and
//          vs GetLevel of a random node (the climb alone, without the sums
//          over siblings)
//   branch Expand(true) then Collapse(true) of every root, time a node at 1M
//          vs at 100k                                     linear: ratio ~1
// The ratios of the medians are printed at the end.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "GeneratedOutline.h"
#include "Median.h"
#include "outline/OutlineFile.h"
#include "outline/TreeNodes.h"

namespace {

const int kSizes[] = {10000, 100000, 1000000};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void BM_Load(benchmark::State& state) {
  const std::string& path = GeneratedOutlinePath(static_cast<int>(state.range(0)));
  TTreeNodes outline;
  for (auto _ : state) {
    LoadFromFile(outline, path);
    benchmark::DoNotOptimize(outline.GetCount());
  }
}

// One read of the whole file, split into lines by the reader's rules, with
// the leading tabs and spaces of each line counted.
void BM_LoadBaseline(benchmark::State& state) {
  const std::string& path = GeneratedOutlinePath(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    fstat(fd, &st);
    const std::size_t size = static_cast<std::size_t>(st.st_size);
    std::unique_ptr<char[]> data(new char[size]);
    if (read(fd, data.get(), size) != static_cast<ssize_t>(size)) state.SkipWithError("short read");
    close(fd);
    std::size_t lines = 0, levels = 0;
    const char* p = data.get();
    const char* end = p + size;
    while (p < end && *p) {
      const char* start = p;
      while (p < end && *p != '\r' && *p != '\n' && *p) ++p;
      const char* text = start;
      while (text < p && (*text == '\t' || *text == ' ')) ++text;
      levels += static_cast<std::size_t>(text - start);
      ++lines;
      if (p < end && *p == '\r') ++p;
      if (p < end && *p == '\n') ++p;
    }
    benchmark::DoNotOptimize(lines);
    benchmark::DoNotOptimize(levels);
  }
}

void BM_Save(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  TTreeNodes outline;
  LoadFromFile(outline, GeneratedOutlinePath(count));
  const std::string target = ScratchPath("saved-" + std::to_string(count) + ".txt");
  for (auto _ : state) SaveToFile(outline, target);
}

// The same bytes, written to a new file through one buffered stream of the
// same buffer size, then fsync.
bool WritePlain(const std::string& target, const std::string& bytes) {
  const std::size_t chunk = std::size_t{1} << 18;
  unlink(target.c_str());
  const int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  bool whole = fd >= 0;
  for (std::size_t done = 0; whole && done < bytes.size(); done += chunk) {
    const std::size_t n = std::min(chunk, bytes.size() - done);
    whole = write(fd, bytes.data() + done, n) == static_cast<ssize_t>(n);
  }
  fsync(fd);
  close(fd);
  return whole;
}

void BM_SaveBaseline(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::string bytes = ReadFile(GeneratedOutlinePath(count));
  const std::string target = ScratchPath("plain-" + std::to_string(count) + ".txt");
  for (auto _ : state)
    if (!WritePlain(target, bytes)) state.SkipWithError("short write");
}

// SaveToFile and the plain write of the same bytes in turns, one of each an
// iteration and the order swapped every other one, so that both meet the
// disk in the same state: the ratio of their medians is steadier than that
// of two runs a while apart on a disk whose fsync time wanders.
void BM_SaveInTurns(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  TTreeNodes outline;
  LoadFromFile(outline, GeneratedOutlinePath(count));
  const std::string bytes = ReadFile(GeneratedOutlinePath(count));
  const std::string target = ScratchPath("turns-" + std::to_string(count) + ".txt");
  const std::string plainTarget = ScratchPath("turns-plain-" + std::to_string(count) + ".txt");
  auto seconds = [](auto start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  std::vector<double> ours, plain;
  for (auto _ : state) {
    auto save = [&] {
      const auto start = std::chrono::steady_clock::now();
      SaveToFile(outline, target);
      ours.push_back(seconds(start));
    };
    auto plainWrite = [&] {
      const auto start = std::chrono::steady_clock::now();
      if (!WritePlain(plainTarget, bytes)) state.SkipWithError("short write");
      plain.push_back(seconds(start));
    };
    if (ours.size() % 2 == 0) {
      save();
      plainWrite();
    } else {
      plainWrite();
      save();
    }
    state.SetIterationTime(ours.back());
  }
  state.counters["ours_ms"] = Median(ours) * 1e3;
  state.counters["plain_ms"] = Median(plain) * 1e3;
}

void BM_IndexLoop(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  TTreeNodes outline;
  LoadFromFile(outline, GeneratedOutlinePath(count));
  for (auto _ : state) {
    for (int i = 0; i < count; ++i) benchmark::DoNotOptimize(outline.GetNodeFromIndex(i));
  }
  state.SetItemsProcessed(state.iterations() * count);
}

long PeakResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// One root with nodeCount - 1 children, written once per run.
const std::string& OneWideRootPath(int nodeCount) {
  static std::map<int, std::string> paths;
  auto found = paths.find(nodeCount);
  if (found != paths.end()) return found->second;
  const std::string path = ScratchPath("wide-" + std::to_string(nodeCount) + ".txt");
  std::string file = "root\r\n";
  for (int i = 1; i < nodeCount; ++i) file += "\tchild " + std::to_string(i) + "\r\n";
  std::ofstream(path, std::ios::binary) << file;
  return paths[nodeCount] = path;
}

// The generated outline with every node expanded, and samples of its rows
// and nodes in random order.
struct ExpandedOutline {
  static constexpr int kSamples = 1 << 16;
  TTreeNodes outline;
  std::vector<int> rows;
  std::vector<TTreeNode*> nodes;

  explicit ExpandedOutline(int count) {
    LoadFromFile(outline, GeneratedOutlinePath(count));
    for (int i = 0; i < outline.RootCount(); ++i) outline.Root(i)->Expand(true);
    std::vector<TTreeNode*> all;
    for (TTreeNode* node = outline.GetFirstNode(); node; node = node->GetNext())
      all.push_back(node);
    std::mt19937 random(7);
    for (int i = 0; i < kSamples; ++i) {
      rows.push_back(static_cast<int>(random() % static_cast<unsigned>(outline.VisibleCount())));
      nodes.push_back(all[random() % all.size()]);
    }
  }
};

ExpandedOutline& Expanded(int count) {
  static std::map<int, std::unique_ptr<ExpandedOutline>> outlines;
  auto& outline = outlines[count];
  if (!outline) outline = std::make_unique<ExpandedOutline>(count);
  return *outline;
}

void BM_VisibleNodeAtRow(benchmark::State& state) {
  ExpandedOutline& e = Expanded(static_cast<int>(state.range(0)));
  if (e.outline.VisibleCount() != e.outline.GetCount()) state.SkipWithError("not all expanded");
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(e.outline.GetVisibleNode(e.rows[i]));
    i = (i + 1) % e.rows.size();
  }
}

void BM_VisibleRowOfNode(benchmark::State& state) {
  ExpandedOutline& e = Expanded(static_cast<int>(state.range(0)));
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(e.outline.VisibleRowOf(e.nodes[i]));
    i = (i + 1) % e.nodes.size();
  }
}

void BM_RowsBaselineNextStep(benchmark::State& state) {
  ExpandedOutline& e = Expanded(static_cast<int>(state.range(0)));
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(e.nodes[i]->GetNext());
    i = (i + 1) % e.nodes.size();
  }
}

void BM_RowsBaselineLevel(benchmark::State& state) {
  ExpandedOutline& e = Expanded(static_cast<int>(state.range(0)));
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(e.nodes[i]->GetLevel());
    i = (i + 1) % e.nodes.size();
  }
}

// Every root expanded as a branch, then collapsed as one: both directions
// over every node, counted as two node changes each.
void BM_BranchExpandCollapse(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  TTreeNodes outline;
  LoadFromFile(outline, GeneratedOutlinePath(count));
  for (auto _ : state) {
    for (int i = 0; i < outline.RootCount(); ++i) outline.Root(i)->Expand(true);
    if (outline.VisibleCount() != count) state.SkipWithError("not all expanded");
    for (int i = 0; i < outline.RootCount(); ++i) outline.Root(i)->Collapse(true);
  }
  if (outline.VisibleCount() != outline.RootCount()) state.SkipWithError("not all collapsed");
  state.SetItemsProcessed(state.iterations() * count * 2);
}

// In a fresh process: the growth of its peak resident memory from empty to
// holding the loaded outline, in bytes per node.
int MemoryChild(const std::string& path) {
  const long empty = PeakResidentKb();
  TTreeNodes outline;
  LoadFromFile(outline, path);
  const long loaded = PeakResidentKb();
  std::printf("%.1f\n", (loaded - empty) * 1024.0 / outline.GetCount());
  return 0;
}

std::string g_self;

// range(1) 1: one root with all other nodes as its children.
void BM_MemoryPerNode(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::string& path = state.range(1) ? OneWideRootPath(count) : GeneratedOutlinePath(count);
  double bytesPerNode = 0;
  for (auto _ : state) {
    const std::string command = "'" + g_self + "' --memory-child '" + path + "'";
    FILE* child = popen(command.c_str(), "r");
    if (!child || std::fscanf(child, "%lf", &bytesPerNode) != 1) state.SkipWithError("no child");
    if (child) pclose(child);
  }
  state.counters["bytes_per_node"] = bytesPerNode;
}

BENCHMARK(BM_LoadBaseline)->ArgName("nodes")->Arg(10000)->Arg(100000)->Arg(1000000);
BENCHMARK(BM_Load)->ArgName("nodes")->Arg(10000)->Arg(100000)->Arg(1000000);
BENCHMARK(BM_SaveBaseline)->ArgName("nodes")->Arg(10000)->Arg(100000)->Arg(1000000);
BENCHMARK(BM_Save)->ArgName("nodes")->Arg(10000)->Arg(100000)->Arg(1000000);
BENCHMARK(BM_SaveInTurns)->ArgName("nodes")->Arg(1000000)->UseManualTime()->Iterations(20);
BENCHMARK(BM_IndexLoop)->ArgName("nodes")->Arg(10000)->Arg(100000)->Arg(1000000);
BENCHMARK(BM_MemoryPerNode)
    ->ArgNames({"nodes", "oneroot"})
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->Iterations(1);
BENCHMARK(BM_RowsBaselineNextStep)->ArgName("nodes")->Arg(1000000);
BENCHMARK(BM_RowsBaselineLevel)->ArgName("nodes")->Arg(1000000);
BENCHMARK(BM_VisibleNodeAtRow)->ArgName("nodes")->Arg(1000000);
BENCHMARK(BM_VisibleRowOfNode)->ArgName("nodes")->Arg(1000000);
BENCHMARK(BM_BranchExpandCollapse)->ArgName("nodes")->Arg(100000)->Arg(1000000);

// Keeps the medians (or the single runs) to print the ratios afterwards.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      Result& r = m_results[run.run_name.str()];
      if (run.run_type == Run::RT_Aggregate || !r.median) {
        r.seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        r.median = run.run_type == Run::RT_Aggregate;
        auto found = run.counters.find("bytes_per_node");
        if (found != run.counters.end()) r.bytesPerNode = found->second;
        for (const char* name : {"ours_ms", "plain_ms"}) {
          found = run.counters.find(name);
          if (found != run.counters.end()) r.counters[name] = found->second;
        }
      }
    }
  }

  void PrintRatios() const {
    std::printf("\nOutline core, medians (ratio = measured / baseline):\n");
    for (int n : kSizes) {
      const std::string arg = "/nodes:" + std::to_string(n);
      Ratio("load", n, "BM_Load" + arg, "BM_LoadBaseline" + arg, n == 1000000 ? 4.0 : 0);
      Ratio("save", n, "BM_Save" + arg, "BM_SaveBaseline" + arg, 1.5);
    }
    auto turns = m_results.find("BM_SaveInTurns/nodes:1000000/iterations:20/manual_time");
    if (turns != m_results.end() && turns->second.counters.count("plain_ms")) {
      const double ours = turns->second.counters.at("ours_ms");
      const double plain = turns->second.counters.at("plain_ms");
      std::printf(
          "  save in turns 1000000 nodes %9.3f ms vs baseline %9.3f ms: ratio %.2f "
          "(target <= 1.5)\n",
          ours, plain, ours / plain);
    }
    const double small = Seconds("BM_IndexLoop/nodes:10000") / 10000;
    const double big = Seconds("BM_IndexLoop/nodes:1000000") / 1000000;
    if (small > 0 && big > 0)
      std::printf(
          "  index loop  %.2f ns/step at 1M, %.2f ns/step at 10k: ratio %.2f (target <= 1.5)\n",
          big * 1e9, small * 1e9, big / small);
    auto memory = m_results.find("BM_MemoryPerNode/nodes:1000000/oneroot:0/iterations:1");
    if (memory != m_results.end())
      std::printf("  memory      %.1f bytes per node at 1M (target <= 120)\n",
                  memory->second.bytesPerNode);
    auto wide = m_results.find("BM_MemoryPerNode/nodes:1000000/oneroot:1/iterations:1");
    if (wide != m_results.end())
      std::printf("  memory      %.1f bytes per node for one root with 1M - 1 children\n",
                  wide->second.bytesPerNode);
    const double next = Seconds("BM_RowsBaselineNextStep/nodes:1000000");
    const double level = Seconds("BM_RowsBaselineLevel/nodes:1000000");
    for (const char* name : {"BM_VisibleNodeAtRow", "BM_VisibleRowOfNode"}) {
      const double t = Seconds(std::string(name) + "/nodes:1000000");
      if (t > 0 && next > 0 && level > 0)
        std::printf(
            "  rows  %-20s %7.1f ns at 1M vs GetNext step %5.1f ns: ratio %.1f; "
            "vs GetLevel %5.1f ns: ratio %.1f\n",
            name + 3, t * 1e9, next * 1e9, t / next, level * 1e9, t / level);
    }
    const double branchSmall = Seconds("BM_BranchExpandCollapse/nodes:100000") / 200000;
    const double branchBig = Seconds("BM_BranchExpandCollapse/nodes:1000000") / 2000000;
    if (branchSmall > 0 && branchBig > 0)
      std::printf("  branch expand+collapse %.2f ns/node at 1M, %.2f ns/node at 100k: ratio %.2f\n",
                  branchBig * 1e9, branchSmall * 1e9, branchBig / branchSmall);
  }

 private:
  struct Result {
    double seconds = 0;
    double bytesPerNode = 0;
    std::map<std::string, double> counters;
    bool median = false;
  };

  double Seconds(const std::string& name) const {
    auto found = m_results.find(name);
    return found == m_results.end() ? 0 : found->second.seconds;
  }

  void Ratio(const char* what, int n, const std::string& measured, const std::string& baseline,
             double target) const {
    const double m = Seconds(measured), b = Seconds(baseline);
    if (m <= 0 || b <= 0) return;
    std::printf("  %-5s %7d nodes  %9.3f ms vs baseline %9.3f ms: ratio %.2f", what, n, m * 1e3,
                b * 1e3, m / b);
    if (target > 0) std::printf(" (target <= %.1f)", target);
    std::printf("\n");
  }

  std::map<std::string, Result> m_results;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--memory-child") == 0) return MemoryChild(argv[2]);
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  g_self.assign(self, length > 0 ? static_cast<std::size_t>(length) : 0);

  // Medians of several repetitions unless the command line says otherwise.
  std::vector<char*> args(argv, argv + argc);
  std::string repetitions = "--benchmark_repetitions=5";
  std::string aggregates = "--benchmark_report_aggregates_only=true";
  bool given = false;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0) given = true;
  if (!given) {
    args.push_back(repetitions.data());
    args.push_back(aggregates.data());
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
