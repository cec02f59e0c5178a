#include "print/PrinterTextDevice.h"

#include <algorithm>

#include "print/PrintSurface.h"

namespace {
constexpr char16_t CR = u'\r';
constexpr char16_t LF = u'\n';
constexpr char16_t FF = u'\f';
constexpr char16_t TAB = u'\t';

bool IsControl(QChar c) {
  const char16_t u = c.unicode();
  return u == CR || u == LF || u == FF || u == TAB;
}
}  // namespace

TPrinterTextDevice::TPrinterTextDevice(TPrintSurface& surface)
    : m_surface(surface),
      m_width(surface.PrintableSize().width()),
      m_height(surface.PrintableSize().height()) {}

void TPrinterTextDevice::Write(QStringView text) {
  qsizetype start = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (!IsControl(c)) continue;
    DrawPiece(text.sliced(start, i - start));
    start = i + 1;
    switch (c.unicode()) {
      case LF:
        NewLine();
        break;
      case FF:
        NewPage();
        break;
      case TAB:
        Tab();
        break;
      default:  // CR: the position stays
        break;
    }
  }
  DrawPiece(text.sliced(start));
}

void TPrinterTextDevice::WriteLine(QStringView text) {
  Write(text);
  Write(u"\r\n");
}

void TPrinterTextDevice::Close() { m_surface.EndDoc(); }

// The longest head of piece that ends within the printable width: what
// dropping last characters one at a time until it fits would leave, found by
// halving since the width only grows with the length. Heads twice as long
// each time are measured first, up to the first that does not fit, so that
// a line costs time in proportion to what it prints, however long the rest
// of the piece is.
qsizetype TPrinterTextDevice::FittingLength(QStringView piece, int& width) {
  const int room = m_width - m_x;
  qsizetype fits = 0, fails = 0;
  width = 0;
  for (qsizetype length = 64;; length *= 2) {
    const qsizetype head = std::min(length, piece.size());
    const int headWidth = m_surface.TextWidth(piece.first(head));
    if (headWidth > room) {
      fails = head;
      break;
    }
    fits = head;
    width = headWidth;
    if (head == piece.size()) return fits;
  }
  while (fails - fits > 1) {
    const qsizetype mid = fits + (fails - fits) / 2;
    const int midWidth = m_surface.TextWidth(piece.first(mid));
    if (midWidth <= room) {
      fits = mid;
      width = midWidth;
    } else {
      fails = mid;
    }
  }
  // Never split a surrogate pair.
  if (fits > 0 && piece[fits - 1].isHighSurrogate()) {
    --fits;
    width = m_surface.TextWidth(piece.first(fits));
  }
  return fits;
}

void TPrinterTextDevice::DrawPiece(QStringView piece) {
  while (!piece.isEmpty()) {
    int width = 0;
    qsizetype length = FittingLength(piece, width);
    if (length == 0 && m_x == 0) {
      // Not even one character fits a whole line: draw it anyway (clipped)
      // rather than wrap for ever.
      length = piece[0].isHighSurrogate() && piece.size() > 1 ? 2 : 1;
    }
    const QStringView head = piece.first(length);
    if (!head.isEmpty()) {
      const int height = m_surface.TextHeight(head);
      if (height > m_lineHeight) m_lineHeight = height + 2;
      m_surface.DrawText(m_x, m_y, head);
    }
    if (length == piece.size()) {
      m_x += width;
      return;
    }
    NewLine();
    piece = piece.sliced(length);
  }
}

void TPrinterTextDevice::Tab() {
  const int stop = 8 * m_surface.AverageCharWidth();
  if (stop <= 0) return;
  m_x = ((m_x + 1) / stop + 1) * stop;
  if (m_x > m_width) NewLine();
}

void TPrinterTextDevice::NewLine() {
  const int finished = m_lineHeight;
  m_x = 0;
  m_y += finished > 0 ? finished : m_surface.CharHeight();
  if (m_y > m_height - 2 * finished) NewPage();
  m_lineHeight = 0;
}

void TPrinterTextDevice::NewPage() {
  m_surface.NewPage();
  m_x = 0;
  m_y = 0;
}
