#include "print/CupsJob.h"

#include <cups/cups.h>
#include <QPageLayout>
#include <QPrintEngine>
#include <QPrinter>
#include <QStringList>

#include "print/Printers.h"

namespace {

// Where Qt's CUPS engine keeps the job options its print dialog set (job
// hold, billing, priority, banner pages, pages per sheet and their order,
// page set, the printer driver's own options): a QStringList of name, value,
// name, value... It is no key of QPrintEngine's enumeration; Qt 6.4 answers
// it, and the engine hands the pairs to the server as they are.
constexpr auto JobOptionsKey = QPrintEngine::PrintEnginePropertyKey(0xfe00);

[[noreturn]] void Invalid() { throw EPrinter("Printer selected is not valid"); }

// The options of a CUPS option array, freed with it.
class TOptions {
 public:
  TOptions() = default;
  ~TOptions() { cupsFreeOptions(m_count, m_options); }
  TOptions(const TOptions&) = delete;
  TOptions& operator=(const TOptions&) = delete;

  void Add(const QString& name, const QString& value) {
    m_count =
        cupsAddOption(name.toUtf8().constData(), value.toUtf8().constData(), m_count, &m_options);
  }
  int Count() const { return m_count; }
  cups_option_t* Options() const { return m_options; }

 private:
  int m_count = 0;
  cups_option_t* m_options = nullptr;
};

// The sides for the printer's duplex mode; QPrinter has already turned
// modes the printer cannot print into none.
QString Sides(const QPrinter& printer) {
  const bool landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
  switch (printer.duplex()) {
    case QPrinter::DuplexNone:
      break;
    case QPrinter::DuplexAuto:
      return landscape ? QStringLiteral("two-sided-short-edge")
                       : QStringLiteral("two-sided-long-edge");
    case QPrinter::DuplexLongSide:
      return QStringLiteral("two-sided-long-edge");
    case QPrinter::DuplexShortSide:
      return QStringLiteral("two-sided-short-edge");
  }
  return QStringLiteral("one-sided");
}

// The job attributes Qt's engine sends for printer.
void AddJobOptions(QPrinter& printer, TOptions& options) {
  // The page size by the printer's own name for it (A4, AnsiA, ...), or
  // Custom.WxHunit.
  const QString media = printer.pageLayout().pageSize().key();
  if (!media.isEmpty()) options.Add(QStringLiteral("media"), media);
  if (printer.copyCount() > 1) {
    options.Add(QStringLiteral("copies"), QString::number(printer.copyCount()));
    if (printer.collateCopies()) options.Add(QStringLiteral("Collate"), QStringLiteral("true"));
  }
  options.Add(QStringLiteral("sides"), Sides(printer));
  // Landscape pages come already turned: wide, and not to be turned again.
  if (printer.pageLayout().orientation() == QPageLayout::Landscape)
    options.Add(QStringLiteral("landscape"), QStringLiteral("false"));
  const QStringList pairs = printer.printEngine()->property(JobOptionsKey).toStringList();
  for (qsizetype i = 0; i + 1 < pairs.size(); i += 2) options.Add(pairs[i], pairs[i + 1]);
}

}  // namespace

TCupsJob::TCupsJob(QPrinter& printer, const QString& docName)
    : m_queue(printer.printerName().toUtf8()) {
  if (printer.outputFormat() != QPrinter::NativeFormat || m_queue.isEmpty()) Invalid();
  TOptions options;
  AddJobOptions(printer, options);

  m_http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000,
                        nullptr);
  if (!m_http) Invalid();
  const QByteArray title = docName.toUtf8();
  m_jobId = cupsCreateJob(m_http, m_queue.constData(), title.constData(), options.Count(),
                          options.Options());
  if (m_jobId <= 0 || cupsStartDocument(m_http, m_queue.constData(), m_jobId,
                                        title.isEmpty() ? nullptr : title.constData(),
                                        CUPS_FORMAT_PDF, 1) != HTTP_STATUS_CONTINUE) {
    Cancel();
    Invalid();
  }
}

TCupsJob::~TCupsJob() {
  if (!m_finished) Cancel();
  if (m_http) httpClose(m_http);
}

void TCupsJob::Write(const char* data, std::size_t size) {
  if (m_finished || !m_http || m_jobId <= 0) Invalid();
  if (size == 0) return;
  if (cupsWriteRequestData(m_http, data, size) != HTTP_STATUS_CONTINUE) {
    Cancel();
    Invalid();
  }
}

void TCupsJob::Finish() {
  if (m_finished || !m_http || m_jobId <= 0) Invalid();
  // Every status up to the last successful one is success.
  if (cupsFinishDocument(m_http, m_queue.constData()) > IPP_STATUS_OK_EVENTS_COMPLETE) {
    Cancel();
    Invalid();
  }
  m_finished = true;
}

// Abandons the job: the document's request is cut off with the connection,
// and the job, when it was created, is cancelled over a new one.
void TCupsJob::Cancel() {
  if (m_http) {
    httpClose(m_http);
    m_http = nullptr;
  }
  if (m_jobId > 0) {
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                30000, nullptr);
    if (http) {
      cupsCancelJob2(http, m_queue.constData(), m_jobId, 0);
      httpClose(http);
    }
  }
  m_finished = true;
}
