#include "print/PainterPrintSurface.h"

#include <QFontMetricsF>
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
  m_skipLeadingSpaces = !font.underline() && !font.strikeOut() && !font.overline() &&
                        font.letterSpacing() == 0 && font.wordSpacing() == 0;
  m_spaceWidths.clear();
}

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

qreal TPainterPrintSurface::SpacesWidth(qsizetype count) {
  if (m_spaceWidths.size() <= static_cast<std::size_t>(count)) {
    const QFontMetricsF metrics(m_painter.font(), &m_printer);
    for (auto n = static_cast<qsizetype>(m_spaceWidths.size()); n <= count; ++n)
      m_spaceWidths.push_back(metrics.horizontalAdvance(QString(n, u' ')));
  }
  return m_spaceWidths[static_cast<std::size_t>(count)];
}

// The indentation of a line is its leading spaces. They leave no mark on the
// page, but the PDF writer would put each of them there as a glyph of its
// own, which costs as much as a letter: the rest of the piece is drawn
// where it would have begun instead, at the spaces' unrounded width from x.
void TPainterPrintSurface::DrawText(int x, int y, QStringView text) {
  qsizetype spaces = 0;
  if (m_skipLeadingSpaces)
    while (spaces < text.size() && text[spaces] == u' ') ++spaces;
  if (spaces == 0) {
    m_painter.drawText(x, y + m_metrics->ascent(), Borrowed(text));
  } else if (spaces < text.size()) {
    m_painter.drawText(QPointF(x + SpacesWidth(spaces), y + m_metrics->ascent()),
                       Borrowed(text.sliced(spaces)));
  }
}

void TPainterPrintSurface::NewPage() {
  if (!m_printer.newPage()) throw EPrinter("Printer selected is not valid");
}

void TPainterPrintSurface::EndDoc() {
  if (!m_painter.end()) throw EPrinter("Printer selected is not valid");
}
