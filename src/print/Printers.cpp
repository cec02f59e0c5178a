/*
 * Keeps the run's printer count and current printer in one shared state, fills each in when first
 * asked for, and starts print jobs on the current printer. A job's surface puts off choosing
 * between the program's own PDF and Qt's painter until it gets a font, then passes the calls on to
 * the one chosen. The surfaces made here hold a reference to the current printer, so a job must be
 * over before the set-up dialog or a test function replaces that printer.
 */
#include "print/Printers.h"

#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <optional>

#include "print/CupsJob.h"
#include "print/FilePrintSink.h"
#include "print/PainterPrintSurface.h"
#include "print/PdfPrintSurface.h"
#include "toolkit/FileListColumns.h"

namespace {

// Stands in for the system's printers while set; pdfPath matters only when hasDefault is true.
struct TTestSystem {
  int count = 0;
  bool hasDefault = false;
  QString pdfPath;
};

// An empty count or current means "not asked yet", not "none": the next Count or Current looks it
// up, in testSystem if that is set.
struct TState {
  std::optional<int> count;
  std::unique_ptr<QPrinter> current;
  std::optional<TTestSystem> testSystem;
  std::function<std::unique_ptr<TPrintSurface>(QPrinter&)> factory;
};

TState& State() {
  static TState state;
  return state;
}

// Gives null when there is no default printer; Current turns that into an EPrinter.
std::unique_ptr<QPrinter> DefaultPrinter() {
  const TState& s = State();
  if (s.testSystem) {
    if (!s.testSystem->hasDefault) return nullptr;
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(s.testSystem->pdfPath);
    return printer;
  }
  const QPrinterInfo info = QPrinterInfo::defaultPrinter();
  if (info.isNull()) return nullptr;
  return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

// The surface of a job on a real printer, chosen once the printout's font
// is known: the program's own PDF where it lays that font out as Qt does,
// else Qt's painter.
class TPrinterSurface : public TPrintSurface {
 public:
  explicit TPrinterSurface(QPrinter& printer) : m_printer(printer) {
    if (!m_printer.isValid()) throw EPrinter("Printer selected is not valid");
  }

  // Answered by the printer itself, as is PrintableSize: going through Surface() before a font is
  // set would settle the job on Qt's painter. TPrinterTextDevice asks for the size as soon as it
  // is constructed.
  int LogicalDpiY() const override { return m_printer.logicalDpiY(); }
  void SetFont(const QFont& font, const QColor& color) override {
    // Only the first font decides. Later ones go to the same surface without CanPrint being asked
    // again, so a job that began as the program's own PDF must keep to fonts that pass it.
    if (!m_surface) m_surface = Choose(font);
    m_surface->SetFont(font, color);
  }
  int TextWidth(QStringView text) override { return Surface().TextWidth(text); }
  int TextHeight(QStringView text) override { return Surface().TextHeight(text); }
  int CharHeight() override { return Surface().CharHeight(); }
  int AverageCharWidth() override { return Surface().AverageCharWidth(); }
  QSize PrintableSize() const override { return {m_printer.width(), m_printer.height()}; }
  void DrawText(int x, int y, QStringView text) override { Surface().DrawText(x, y, text); }
  void NewPage() override { Surface().NewPage(); }
  void EndDoc() override { Surface().EndDoc(); }

 private:
  TPrintSurface& Surface() {
    // Reached when something is measured, drawn or ended before any SetFont; with no font to judge
    // by, Qt's painter takes the job.
    if (!m_surface) m_surface = std::make_unique<TPainterPrintSurface>(m_printer);
    return *m_surface;
  }
  std::unique_ptr<TPrintSurface> Choose(const QFont& font) {
    if (!TPdfPrintSurface::CanPrint(font)) return std::make_unique<TPainterPrintSurface>(m_printer);
    std::unique_ptr<TPrintSink> sink;
    // The program's own PDF goes straight to the output file of a PDF printer, and to a CUPS job
    // for any other.
    if (m_printer.outputFormat() == QPrinter::PdfFormat)
      sink = std::make_unique<TFilePrintSink>(m_printer.outputFileName());
    else
      sink = std::make_unique<TCupsJob>(m_printer, m_printer.docName());
    return std::make_unique<TPdfPrintSurface>(m_printer, std::move(sink));
  }

  QPrinter& m_printer;
  std::unique_ptr<TPrintSurface> m_surface;
};

}  // namespace

namespace TPrinters {

int Count() {
  TState& s = State();
  // Kept even when it is 0, so a run that found no printers does not ask the system again.
  if (!s.count) {
    s.count = s.testSystem ? s.testSystem->count
                           : static_cast<int>(QPrinterInfo::availablePrinterNames().size());
  }
  return *s.count;
}

QPrinter& Current() {
  TState& s = State();
  if (!s.current) {
    s.current = DefaultPrinter();
    if (!s.current) throw EPrinter("There is no default printer currently selected");
  }
  return *s.current;
}

void RunSetupDialog(QWidget* parent) {
  // With no default printer this throws before any dialog appears.
  QPrinter& current = Current();
  // The dialog works on a copy of the current printer, so that Cancel
  // leaves the current one as it was.
  auto chosen = std::make_unique<QPrinter>(QPrinter::HighResolution);
  chosen->setOutputFormat(current.outputFormat());
  // A PDF printer is carried over by its format and file name instead; giving it a printer's name
  // could turn it back into a native one.
  if (current.outputFormat() == QPrinter::NativeFormat)
    chosen->setPrinterName(current.printerName());
  chosen->setOutputFileName(current.outputFileName());
  chosen->setPageLayout(current.pageLayout());
  chosen->setDuplex(current.duplex());
  chosen->setColorMode(current.colorMode());
  chosen->setCopyCount(current.copyCount());

  QPrintDialog dialog(chosen.get(), parent);
  // The "print to file" field's completion names files' types as the
  // program's file dialogs do, without reading files that never answer.
  static TFileTypes types;
  // The models keep a bare pointer to the provider. Being static, it outlives the dialog, whereas
  // an ordinary local declared after the dialog would be destroyed before it.
  for (QFileSystemModel* files : dialog.findChildren<QFileSystemModel*>())
    files->setIconProvider(&types);
  dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
  dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
  dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, false);
  // It only chooses: its accept button says so rather than "Print".
  if (auto* buttons = dialog.findChild<QDialogButtonBox*>()) {
    // Both lookups may find nothing; the dialog then keeps its own button text.
    if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok)) {
      ok->setText(QStringLiteral("ОК"));
      ok->setIcon(QIcon());
    }
  }
  // The previous printer is destroyed here. The move hands over the same QPrinter object, so the
  // dialog's pointer to it stays valid until the dialog goes.
  if (dialog.exec() == QDialog::Accepted) State().current = std::move(chosen);
}

std::unique_ptr<TPrintSurface> BeginDoc() {
  QPrinter& printer = Current();
  // Set before the surface exists, because Choose reads the name when it creates the CUPS job; a
  // name left from an earlier use of the printer is cleared.
  printer.setDocName(QString());
  const TState& s = State();
  if (s.factory) return s.factory(printer);
  return std::make_unique<TPrinterSurface>(printer);
}

void SetSystemForTesting(int printerCount, bool hasDefault, const QString& pdfPath) {
  TState& s = State();
  // The cached count and printer have to go, or Count and Current would go on answering from the
  // former system. The surface factory is left as it is; ResetForTesting clears that as well.
  s.count.reset();
  s.current.reset();
  s.testSystem = TTestSystem{printerCount, hasDefault, pdfPath};
}

void SetSurfaceFactoryForTesting(std::function<std::unique_ptr<TPrintSurface>(QPrinter&)> factory) {
  State().factory = std::move(factory);
}

void ResetForTesting() {
  TState& s = State();
  s.count.reset();
  s.current.reset();
  s.testSystem.reset();
  s.factory = nullptr;
}

}  // namespace TPrinters
