// The outline core against baselines measured in the same run:
//   load   LoadFromFile  vs one read of the file, split into lines, leading
//          tabs counted (no tree)                         target <= 4x at 1M
//   save   SaveToFile    vs one buffered write of the same bytes to a new
//          file, both with fsync                          target <= 1.5x
//   index  GetNodeFromIndex(0 .. count-1), time a step at 1M vs at 10k
//                                                         target <= 1.5x
//   memory peak resident growth of a fresh process that loads 1M nodes,
//          per node                                       target <= 120 bytes
// The ratios of the medians are printed at the end.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "GeneratedOutline.h"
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
void BM_SaveBaseline(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::string bytes = ReadFile(GeneratedOutlinePath(count));
  const std::string target = ScratchPath("plain-" + std::to_string(count) + ".txt");
  const std::size_t chunk = std::size_t{1} << 18;
  for (auto _ : state) {
    unlink(target.c_str());
    const int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    for (std::size_t done = 0; done < bytes.size(); done += chunk) {
      const std::size_t n = std::min(chunk, bytes.size() - done);
      if (write(fd, bytes.data() + done, n) != static_cast<ssize_t>(n))
        state.SkipWithError("short write");
    }
    fsync(fd);
    close(fd);
  }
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

void BM_MemoryPerNode(benchmark::State& state) {
  const std::string& path = GeneratedOutlinePath(static_cast<int>(state.range(0)));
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
BENCHMARK(BM_IndexLoop)->ArgName("nodes")->Arg(10000)->Arg(100000)->Arg(1000000);
BENCHMARK(BM_MemoryPerNode)->ArgName("nodes")->Arg(1000000)->Iterations(1);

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
    const double small = Seconds("BM_IndexLoop/nodes:10000") / 10000;
    const double big = Seconds("BM_IndexLoop/nodes:1000000") / 1000000;
    if (small > 0 && big > 0)
      std::printf(
          "  index loop  %.2f ns/step at 1M, %.2f ns/step at 10k: ratio %.2f (target <= 1.5)\n",
          big * 1e9, small * 1e9, big / small);
    auto memory = m_results.find("BM_MemoryPerNode/nodes:1000000/iterations:1");
    if (memory != m_results.end())
      std::printf("  memory      %.1f bytes per node at 1M (target <= 120)\n",
                  memory->second.bytesPerNode);
  }

 private:
  struct Result {
    double seconds = 0;
    double bytesPerNode = 0;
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
