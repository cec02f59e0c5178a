// The printer text device: a line printer on top of a print surface. Text is
// written as characters; CR, LF, FF and TAB move the position, everything
// else is drawn in pieces that wrap at the right edge of the printable area.
#pragma once

#include <QStringView>

class TPrintSurface;

class TPrinterTextDevice {
 public:
  // The surface's job has begun with its first page; the position is its
  // top-left corner.
  explicit TPrinterTextDevice(TPrintSurface& surface);

  // Ordinary characters between two control characters, or up to the end of
  // text, are drawn as one piece.
  void Write(QStringView text);
  // The characters followed by CR and LF.
  void WriteLine(QStringView text);
  // Ends the last page.
  void Close();

  // --- Position, for tests ---
  int X() const noexcept { return m_x; }
  int Y() const noexcept { return m_y; }
  int LineHeight() const noexcept { return m_lineHeight; }

 private:
  void DrawPiece(QStringView piece);
  void Tab();
  void NewLine();
  void NewPage();
  // How much of piece fits from x on, and its width.
  qsizetype FittingLength(QStringView piece, int& width);

  TPrintSurface& m_surface;
  int m_width;
  int m_height;
  int m_x = 0;
  int m_y = 0;
  int m_lineHeight = 0;
};
