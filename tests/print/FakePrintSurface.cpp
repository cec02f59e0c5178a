/*
 * Records text pieces instead of painting them, so layout can be checked against exact numbers.
 * Drawing appends to the last page, measuring adds to a running character count, and the stored
 * pages can be rebuilt as plain lines. One empty page exists from the start, so drawing needs no
 * page request first.
 */
#include "FakePrintSurface.h"

#include <map>

#include "print/Printers.h"

TFakePrintSurface::TFakePrintSurface(QSize printable, int charWidth, int height, int dpiY)
    : m_printable(printable), m_charWidth(charWidth), m_height(height), m_dpiY(dpiY) {}

void TFakePrintSurface::SetFont(const QFont& font, const QColor& color) {
  m_font = font;
  m_color = color;
}

int TFakePrintSurface::TextWidth(QStringView text) {
  m_measuredChars += text.size();
  int width = 0;
  for (QChar c : text) width += c == u'W' ? 2 * m_charWidth : m_charWidth;
  return width;
}

int TFakePrintSurface::TextHeight(QStringView text) { return text.isEmpty() ? 0 : m_height; }

void TFakePrintSurface::DrawText(int x, int y, QStringView text) {
  // -1 means no failure is armed. The reset comes before the throw, so one call fails, stores
  // nothing, and later calls draw again.
  if (m_failIn == 0) {
    m_failIn = -1;
    throw EPrinter("Printing failed on the fake surface");
  }
  if (m_failIn > 0) --m_failIn;
  m_pages.back().push_back({x, y, text.toString()});
}

void TFakePrintSurface::NewPage() { m_pages.emplace_back(); }

QStringList TFakePrintSurface::Lines() const {
  QStringList lines;
  for (const auto& page : m_pages) {
    std::map<int, QString> byY;
    for (const auto& piece : page) {
      QString& line = byY[piece.y];
      // Pieces after a tab start further right: fill the gap with spaces.
      const int column = piece.x / m_charWidth;
      if (line.size() < column) line += QString(column - line.size(), u' ');
      line += piece.text;
    }
    // A line with text takes Height + 2, an empty one Height: the gaps give
    // back the empty lines.
    int next = 0;
    for (auto& [y, line] : byY) {
      // With height 20 and pieces at y 0 and 42, next is 22 after the first, and 22 + 20 <= 42
      // gives one empty line.
      for (; next + m_height <= y; next += m_height) lines << QString();
      lines << line;
      next = y + m_height + 2;
    }
  }
  return lines;
}
