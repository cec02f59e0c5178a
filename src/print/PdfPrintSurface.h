// The print surface that makes the PDF itself rather than through Qt's PDF
// engine, for faces whose text it lays out exactly as Qt does: a face
// without layout tables puts each character's own glyph at its own
// advance, so a piece of text is measured by adding up advances kept per
// character, and drawn as those glyphs. Anything else in a piece (marks,
// right-to-left and complex scripts, characters the face lacks) is
// measured and shaped by Qt, as before. The finished pages are packed and
// written to the sink by helper threads (TPdfPages).
#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QRawFont>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "print/PdfGlyphs.h"
#include "print/PrintSurface.h"

class QPrinter;
class TPdfPages;
class TPdfWriter;
class TPrintSink;

class TPdfPrintSurface : public TPrintSurface {
 public:
  // Whether text in font, a printer font, is laid out the way this surface
  // lays it out: a face without layout tables (substitution, positioning,
  // kerning), not made bolder or slanted by Qt, without lines along the
  // text or extra spacing.
  static bool CanPrint(const QFont& font);

  // The job on printer (its page and resolution) going to sink; the first
  // page begins.
  TPdfPrintSurface(QPrinter& printer, std::unique_ptr<TPrintSink> sink);
  // A job that did not reach EndDoc is dropped with its sink.
  ~TPdfPrintSurface() override;

  int LogicalDpiY() const override;
  // font must be one that CanPrint.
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
  // What the surface knows of a character of the face, found at its first
  // use.
  struct TChar {
    std::int32_t advance = 0;  // 1/64 pixel, as Qt adds them up
    std::int16_t font = -1;    // its PDF glyph
    std::uint16_t code = 0;
    std::uint8_t state = 0;  // 0 not looked at, 1 one glyph of the face, 2 other
  };
  TChar& Char(char16_t c);
  // Whether every character of text is one glyph of the face; their
  // advances added up.
  bool Simple(QStringView text, std::int64_t& advance);
  void DrawSimple(double x, double baseline, QStringView text);
  void DrawShaped(double x, double baseline, QStringView text);
  void BeginPage();
  void EndPage();
  void SelectFont(int font);
  void Position(double x, double baseline);

  QPrinter& m_printer;
  std::unique_ptr<TPrintSink> m_sink;
  std::unique_ptr<TPdfWriter> m_writer;
  std::unique_ptr<TPdfPages> m_pages;
  int m_catalog = 0, m_pagesId = 0, m_resources = 0, m_info = 0;
  std::string m_pageStart;  // the transformation to device pixels
  std::string m_page;
  int m_currentFont = -1;
  bool m_ended = false;

  QFont m_font;
  std::string m_colour;  // the fill colour operator
  std::optional<QFontMetrics> m_metrics;
  int m_height = 0, m_ascent = 0;  // the font's, asked once
  QRawFont m_face;
  std::vector<TChar> m_chars;
  TPdfGlyphs m_glyphs;
};
