#include "print/PrinterTextDevice.h"

#include "print/PrintSurface.h"

namespace {
constexpr char16_t CR = u'\r';
constexpr char16_t LF = u'\n';
constexpr char16_t FF = u'\f';
constexpr char16_t TAB = u'\t';
}  // namespace

TPrinterTextDevice::TPrinterTextDevice(TPrintSurface& surface)
    : m_surface(surface),
      m_width(surface.PrintableSize().width()),
      m_height(surface.PrintableSize().height()) {}

void TPrinterTextDevice::Write(QStringView text) {
  for (QChar c : text) {
    switch (c.unicode()) {
      case CR:
        Flush();
        break;
      case LF:
        Flush();
        NewLine();
        break;
      case FF:
        Flush();
        NewPage();
        break;
      case TAB:
        Flush();
        Tab();
        break;
      default:
        m_pending.append(c);
    }
  }
  Flush();
}

void TPrinterTextDevice::WriteLine(QStringView text) {
  Write(text);
  Write(u"\r\n");
}

void TPrinterTextDevice::Close() {
  Flush();
  m_surface.EndDoc();
}

void TPrinterTextDevice::Flush() {
  if (m_pending.isEmpty()) return;
  DrawPiece(m_pending);
  m_pending.clear();
}

// The longest head of piece that ends within the printable width: what
// dropping last characters one at a time until it fits would leave, found by
// halving since the width only grows with the length.
qsizetype TPrinterTextDevice::FittingLength(QStringView piece) {
  const int room = m_width - m_x;
  if (m_surface.TextWidth(piece) <= room) return piece.size();
  qsizetype fits = 0, fails = piece.size();
  while (fails - fits > 1) {
    const qsizetype mid = fits + (fails - fits) / 2;
    if (m_surface.TextWidth(piece.first(mid)) <= room)
      fits = mid;
    else
      fails = mid;
  }
  // Never split a surrogate pair.
  if (fits > 0 && piece[fits - 1].isHighSurrogate()) --fits;
  return fits;
}

void TPrinterTextDevice::DrawPiece(QStringView piece) {
  while (!piece.isEmpty()) {
    qsizetype length = FittingLength(piece);
    if (length == 0 && m_x == 0) {
      // Not even one character fits a whole line: draw it anyway (clipped)
      // rather than wrap forever.
      length = piece[0].isHighSurrogate() && piece.size() > 1 ? 2 : 1;
    }
    const QStringView head = piece.first(length);
    if (!head.isEmpty()) {
      const int height = m_surface.TextHeight(head);
      if (height > m_lineHeight) m_lineHeight = height + 2;
      m_surface.DrawText(m_x, m_y, head);
    }
    if (length == piece.size()) {
      m_x += m_surface.TextWidth(head);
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
