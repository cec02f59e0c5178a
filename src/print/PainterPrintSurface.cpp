#include "print/PainterPrintSurface.h"

#include <QPrinter>

#include "print/Printers.h"

TPainterPrintSurface::TPainterPrintSurface(QPrinter& printer) : m_printer(printer) {
  if (!m_printer.isValid() || !m_painter.begin(&m_printer))
    throw EPrinter("Printer selected is not valid");
  m_metrics.emplace(m_painter.font(), &m_printer);
}

TPainterPrintSurface::~TPainterPrintSurface() {
  if (m_painter.isActive()) {
    m_printer.abort();
    m_painter.end();
  }
}

int TPainterPrintSurface::LogicalDpiY() const { return m_printer.logicalDpiY(); }

void TPainterPrintSurface::SetFont(const QFont& font, const QColor& color) {
  m_painter.setFont(font);
  m_painter.setPen(color);
  m_metrics.emplace(font, &m_printer);
}

namespace {
// The characters where they lie, for Qt's calls that take a QString.
QString Borrowed(QStringView text) { return QString::fromRawData(text.data(), text.size()); }
}  // namespace

int TPainterPrintSurface::TextWidth(QStringView text) {
  return m_metrics->horizontalAdvance(Borrowed(text));
}

int TPainterPrintSurface::TextHeight(QStringView text) {
  return text.isEmpty() ? 0 : m_metrics->height();
}

int TPainterPrintSurface::CharHeight() { return m_metrics->height(); }

int TPainterPrintSurface::AverageCharWidth() { return m_metrics->averageCharWidth(); }

QSize TPainterPrintSurface::PrintableSize() const {
  return {m_printer.width(), m_printer.height()};
}

void TPainterPrintSurface::DrawText(int x, int y, QStringView text) {
  m_painter.drawText(x, y + m_metrics->ascent(), Borrowed(text));
}

void TPainterPrintSurface::NewPage() {
  if (!m_printer.newPage()) throw EPrinter("Printer selected is not valid");
}

void TPainterPrintSurface::EndDoc() {
  if (!m_painter.end()) throw EPrinter("Printer selected is not valid");
}
