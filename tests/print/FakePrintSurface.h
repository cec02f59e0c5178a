// A print surface with fixed metrics that keeps what is drawn, page by page:
// every character is CharWidth wide (a "W" is twice that), every piece
// Height high. Tests read the pages back as positioned pieces or as text.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <vector>

#include "print/PrintSurface.h"

class TFakePrintSurface : public TPrintSurface {
 public:
  struct TPiece {
    int x;
    int y;
    QString text;
    friend bool operator==(const TPiece&, const TPiece&) = default;
  };

  TFakePrintSurface(QSize printable = {800, 1000}, int charWidth = 10, int height = 20,
                    int dpiY = 600);

  int LogicalDpiY() const override { return m_dpiY; }
  void SetFont(const QFont& font, const QColor& color) override;
  int TextWidth(QStringView text) override;
  int TextHeight(QStringView text) override;
  int CharHeight() override { return m_height; }
  int AverageCharWidth() override { return m_charWidth; }
  QSize PrintableSize() const override { return m_printable; }
  void DrawText(int x, int y, QStringView text) override;
  void NewPage() override;
  void EndDoc() override { ++m_endDocs; }

  // --- What was done ---
  const std::vector<std::vector<TPiece>>& Pages() const noexcept { return m_pages; }
  // The pieces of every page joined into lines by their y, with the empty
  // lines between them, pages one after another: the text as a reader sees
  // it (trailing empty lines of a page do not show).
  QStringList Lines() const;
  int EndDocs() const noexcept { return m_endDocs; }
  // Characters handed to TextWidth so far, all calls together.
  long long MeasuredChars() const noexcept { return m_measuredChars; }
  const QFont& Font() const noexcept { return m_font; }
  const QColor& Color() const noexcept { return m_color; }

  // Makes the n-th DrawText from now (0 = the next) throw.
  void FailOnDraw(int n) noexcept { m_failIn = n; }

 private:
  QSize m_printable;
  int m_charWidth;
  int m_height;
  int m_dpiY;
  int m_endDocs = 0;
  long long m_measuredChars = 0;
  int m_failIn = -1;
  QFont m_font;
  QColor m_color;
  std::vector<std::vector<TPiece>> m_pages{1};
};
