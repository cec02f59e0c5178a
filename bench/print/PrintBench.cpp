// Printing an outline, all branches, to a PDF file printer through the
// printer text device (the print command's own code, without its dialog),
// in a face Qt's PDF engine prints and in one the program's own PDF prints:
//   - per node at 100,000 nodes against per node at 10,000 (linear);
//   - the device at 100,000 nodes against drawing the same laid-out lines
//     straight onto the same kind of printer with QPainter (its overhead).
// The three are timed in turn within each iteration; the counters are the
// medians and their ratios. Run with QT_QPA_PLATFORM=offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Median.h"
#include "outline/TreeNodes.h"
#include "print/PdfPrintSurface.h"
#include "print/PrintSurface.h"
#include "print/PrinterTextDevice.h"
#include "print/Printers.h"
#include "print/Printout.h"

namespace {

using Clock = std::chrono::steady_clock;

template <class F>
double TimeMs(F&& run) {
  const auto start = Clock::now();
  run();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

QString Utf8(std::string_view bytes) {
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Roots of 100 nodes each (a root, 9 children, 10 leaves under each child),
// all collapsed, so both sizes have the same mix of lines.
std::unique_ptr<TTreeNodes> Outline(int total) {
  auto nodes = std::make_unique<TTreeNodes>();
  char text[64];
  int n = 0;
  auto add = [&](TTreeNode* parent) {
    std::snprintf(text, sizeof text, "Node %06d of the printed outline", n++);
    return nodes->AddChild(parent, text);
  };
  while (n < total) {
    TTreeNode* root = add(nullptr);
    for (int c = 0; c < 9; ++c) {
      TTreeNode* child = add(root);
      for (int l = 0; l < 10; ++l) add(child);
    }
  }
  return nodes;
}

// The tree's font of the run: a face with kerning, which Qt's PDF engine
// prints, or one without layout tables, which the program's own PDF prints.
QFont g_viewFont;
const QFont& ViewFont() { return g_viewFont; }

const TPrintOptions kAllBranches{false, true, true};

// The print command's path from the start of the job to its end.
void PrintThroughDevice(TTreeNodes& nodes, const QString& pdf) {
  TPrinters::SetSystemForTesting(1, true, pdf);
  const std::unique_ptr<TPrintSurface> surface = TPrinters::BeginDoc();
  PrintOutline(nodes, nullptr, QStringLiteral("plan.txt"), kAllBranches, *surface, ViewFont(),
               Qt::black, Utf8);
}

// Where the device put each piece, measured on the printer's metrics
// without drawing.
struct TPlaced {
  int page;
  int x;
  int y;
  QString text;
};

class TLayoutSurface : public TPrintSurface {
 public:
  explicit TLayoutSurface(QPrinter& printer) : m_printer(printer), m_metrics(QFont(), &printer) {}
  int LogicalDpiY() const override { return m_printer.logicalDpiY(); }
  void SetFont(const QFont& font, const QColor&) override {
    m_metrics = QFontMetrics(font, &m_printer);
  }
  int TextWidth(QStringView text) override { return m_metrics.horizontalAdvance(text.toString()); }
  int TextHeight(QStringView text) override { return text.isEmpty() ? 0 : m_metrics.height(); }
  int CharHeight() override { return m_metrics.height(); }
  int AverageCharWidth() override { return m_metrics.averageCharWidth(); }
  QSize PrintableSize() const override { return {m_printer.width(), m_printer.height()}; }
  void DrawText(int x, int y, QStringView text) override {
    placed.push_back({m_page, x, y, text.toString()});
  }
  void NewPage() override { ++m_page; }
  void EndDoc() override {}

  std::vector<TPlaced> placed;

 private:
  QPrinter& m_printer;
  QFontMetrics m_metrics;
  int m_page = 0;
};

std::unique_ptr<QPrinter> PdfPrinter(const QString& pdf) {
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer->setOutputFormat(QPrinter::PdfFormat);
  printer->setOutputFileName(pdf);
  printer->setDocName(QString());
  return printer;
}

std::vector<TPlaced> LayOut(TTreeNodes& nodes, const QString& pdf) {
  auto printer = PdfPrinter(pdf);
  TLayoutSurface surface(*printer);
  PrintOutline(nodes, nullptr, QStringLiteral("plan.txt"), kAllBranches, surface, ViewFont(),
               Qt::black, Utf8);
  return std::move(surface.placed);
}

// The baseline: the laid-out pieces drawn straight with QPainter.
void DrawLaidOut(const std::vector<TPlaced>& placed, const QString& pdf) {
  auto printer = PdfPrinter(pdf);
  QPainter painter(printer.get());
  const QFont font = PrinterFont(ViewFont(), printer->logicalDpiY());
  painter.setFont(font);
  painter.setPen(Qt::black);
  const int ascent = QFontMetrics(font, printer.get()).ascent();
  int page = 0;
  for (const TPlaced& piece : placed) {
    for (; page < piece.page; ++page) printer->newPage();
    painter.drawText(piece.x, piece.y + ascent, piece.text);
  }
  painter.end();
}

void BM_PrintOutline(benchmark::State& state, const char* family) {
  g_viewFont = QFont(QString::fromLatin1(family));
  g_viewFont.setPointSize(10);
  const bool ownPdf = TPdfPrintSurface::CanPrint(PrinterFont(g_viewFont, 1200));
  // Qt names a face with its foundry when two share a family ("Nimbus Sans [urw]").
  if (!QFontInfo(g_viewFont).family().startsWith(QString::fromLatin1(family))) {
    state.SkipWithError("the face is not installed");
    return;
  }
  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("printout.pdf"));
  const auto small = Outline(10'000);
  const auto large = Outline(100'000);
  const std::vector<TPlaced> laidOut = LayOut(*large, pdf);
  if (laidOut.size() != std::size_t(large->GetCount()) + 1) {
    state.SkipWithError("the layout does not hold one piece per node and the title");
    return;
  }
  std::vector<double> smallMs, largeMs, painterMs;
  for (auto _ : state) {
    smallMs.push_back(TimeMs([&] { PrintThroughDevice(*small, pdf); }));
    largeMs.push_back(TimeMs([&] { PrintThroughDevice(*large, pdf); }));
    painterMs.push_back(TimeMs([&] { DrawLaidOut(laidOut, pdf); }));
    state.SetIterationTime(largeMs.back() / 1000);
  }
  TPrinters::ResetForTesting();
  const double perSmall = Median(smallMs) * 1e6 / small->GetCount();
  const double perLarge = Median(largeMs) * 1e6 / large->GetCount();
  state.counters["ns_per_node_10k"] = perSmall;
  state.counters["ns_per_node_100k"] = perLarge;
  state.counters["linear_ratio"] = perLarge / perSmall;
  state.counters["device_100k_ms"] = Median(largeMs);
  state.counters["painter_100k_ms"] = Median(painterMs);
  state.counters["device_ratio"] = Median(largeMs) / Median(painterMs);
  std::printf(
      "print in %s (%s): %.0f ns/node at 10k, %.0f ns/node at 100k, ratio %.2f (target <= 1.3); "
      "device %.0f ms vs QPainter %.0f ms at 100k, ratio %.2f (target <= 1.5)\n",
      family, ownPdf ? "the program's own PDF" : "Qt's PDF engine", perSmall, perLarge,
      perLarge / perSmall, Median(largeMs), Median(painterMs), Median(largeMs) / Median(painterMs));
}
BENCHMARK_CAPTURE(BM_PrintOutline, qt_engine, "DejaVu Sans")
    ->UseManualTime()
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PrintOutline, own_pdf, "Nimbus Sans")
    ->UseManualTime()
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
