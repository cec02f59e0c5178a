// The print surface of a real printer: a QPainter on a QPrinter. Creating it
// starts the job with its first page.
#pragma once

#include <QFontMetrics>
#include <QPainter>
#include <optional>
#include <vector>

#include "print/PrintSurface.h"

class QPrinter;

class TPainterPrintSurface : public TPrintSurface {
 public:
  // Starts the job; fails with EPrinter "Printer selected is not valid" when
  // the printer cannot be opened.
  explicit TPainterPrintSurface(QPrinter& printer);
  // A job that did not reach EndDoc is abandoned.
  ~TPainterPrintSurface() override;

  int LogicalDpiY() const override;
  void SetFont(const QFont& font, const QColor& color) override;
  int TextWidth(QStringView text) override;
  int TextHeight(QStringView text) override;
  int CharHeight() override;
  int AverageCharWidth() override;
  QSize PrintableSize() const override;
  void DrawText(int x, int y, QStringView text) override;
  void NewPage() override;
  void EndDoc() override;

 private:
  QPrinter& m_printer;
  QPainter m_painter;
  std::optional<QFontMetrics> m_metrics;
  // Leading spaces are passed over rather than drawn, when the font
  // draws no lines along the text (underline and the like) and spaces no
  // letters apart; their widths by count, unrounded.
  bool m_skipLeadingSpaces = true;
  std::vector<qreal> m_spaceWidths;
  qreal SpacesWidth(qsizetype count);
};
