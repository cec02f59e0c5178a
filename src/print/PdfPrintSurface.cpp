#include "print/PdfPrintSurface.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPageLayout>
#include <QPrinter>
#include <QTextLayout>

#include "print/PdfPages.h"
#include "print/PdfWriter.h"
#include "print/PrintSink.h"
#include "print/Printers.h"

namespace {

// Characters that a face without layout tables shows as their own glyph,
// each at its advance: letters, digits, punctuation and symbols of the
// Latin, Greek and Cyrillic blocks and the common punctuation, not marks
// that combine with the letter before them, nor spaces and controls of
// zero width or of a direction.
bool PlainCharacter(char16_t c) {
  if (c < 0x20) return false;
  if (c < 0x7F) return true;
  if (c < 0xA0) return false;
  if (c == 0xAD) return false;  // the soft hyphen is not drawn
  if (c < 0x300) return true;
  if (c < 0x370) return false;  // combining diacritical marks
  if (c < 0x483) return true;   // Greek and Coptic, Cyrillic
  if (c < 0x48A) return false;  // Cyrillic combining marks
  if (c < 0x530) return true;
  if (c >= 0x1E00 && c < 0x2000) return true;  // Latin and Greek extended
  if (c >= 0x2010 && c < 0x2028) return true;  // dashes, quotes, bullets
  if (c >= 0x2030 && c < 0x205F) return true;
  if (c >= 0x20A0 && c < 0x20C1) return true;  // currency
  if (c >= 0x2100 && c < 0x2150) return true;  // letterlike (№, ℃)
  return false;
}

// Each presentation form (U+FB00 to U+FDFF, U+FE70 to U+FEFF) with the
// letters it stands for.
const std::vector<std::pair<QChar, QString>>& PresentationForms() {
  static const std::vector<std::pair<QChar, QString>> forms = [] {
    std::vector<std::pair<QChar, QString>> list;
    for (const auto& [first, last] :
         {std::pair<char16_t, char16_t>{0xFB00, 0xFDFF}, {0xFE70, 0xFEFF}}) {
      for (char16_t c = first; c <= last; ++c) {
        const QString letters = QString(QChar(c)).normalized(QString::NormalizationForm_KC);
        if (letters != QString(QChar(c))) list.emplace_back(QChar(c), letters);
      }
    }
    return list;
  }();
  return forms;
}

}  // namespace

bool TPdfPrintSurface::CanPrint(const QFont& font) {
  if (font.underline() || font.strikeOut() || font.overline() || font.letterSpacing() != 0 ||
      font.wordSpacing() != 0 || (font.stretch() != 0 && font.stretch() != QFont::Unstretched) ||
      font.capitalization() != QFont::MixedCase)
    return false;
  const QRawFont face = QRawFont::fromFont(font);
  if (!face.isValid() || face.pixelSize() <= 0) return false;
  for (const char* table : {"GSUB", "GPOS", "kern", "morx", "mort", "kerx"})
    if (!face.fontTable(table).isEmpty()) return false;
  // Qt makes a face bolder or slanted when the family has no such style:
  // the face it takes is then the one it takes without them.
  const auto madeUp = [&](QFont plain) {
    return QRawFont::fromFont(plain).styleName() == face.styleName();
  };
  QFont upright(font), normal(font);
  upright.setStyle(QFont::StyleNormal);
  normal.setWeight(QFont::Normal);
  if (font.style() != QFont::StyleNormal && madeUp(upright)) return false;
  if (font.weight() > QFont::Medium && madeUp(normal)) return false;
  return true;
}

TPdfPrintSurface::TPdfPrintSurface(QPrinter& printer, std::unique_ptr<TPrintSink> sink)
    : m_printer(printer), m_sink(std::move(sink)) {
  m_writer = std::make_unique<TPdfWriter>(*m_sink);
  m_catalog = m_writer->NewObject();
  m_pagesId = m_writer->NewObject();
  m_resources = m_writer->NewObject();
  m_info = m_writer->NewObject();

  // Pages in points as Qt's engine makes them; the painting origin at the
  // printable area's corner in whole device pixels, y going down.
  const QPageLayout layout = printer.pageLayout();
  const int resolution = printer.resolution();
  const QRectF paper = layout.fullRect(QPageLayout::Point);
  const QRect paint = layout.paintRectPixels(resolution);
  const double scale = 72.0 / resolution;
  std::string box = "[0 0 ";
  AppendNumber(box, paper.width(), 2);
  box += ' ';
  AppendNumber(box, paper.height(), 2);
  box += ']';
  m_pageStart = "q ";
  AppendNumber(m_pageStart, scale, 9);
  m_pageStart += " 0 0 ";
  AppendNumber(m_pageStart, -scale, 9);
  m_pageStart += ' ';
  AppendNumber(m_pageStart, paint.x() * scale, 6);
  m_pageStart += ' ';
  AppendNumber(m_pageStart, paper.height() - paint.y() * scale, 6);
  m_pageStart += " cm\n";
  m_pages = std::make_unique<TPdfPages>(*m_writer, m_pagesId, m_resources, box);
  m_metrics.emplace(m_font, &m_printer);
  m_height = m_metrics->height();
  m_ascent = m_metrics->ascent();
  m_chars.assign(0x10000, TChar{});  // until SetFont, no face: Qt measures
  BeginPage();
}

TPdfPrintSurface::~TPdfPrintSurface() {
  m_pages.reset();  // its threads stop before the writer and sink go
}

int TPdfPrintSurface::LogicalDpiY() const { return m_printer.logicalDpiY(); }

void TPdfPrintSurface::SetFont(const QFont& font, const QColor& color) {
  m_font = font;
  m_metrics.emplace(font, &m_printer);
  m_height = m_metrics->height();
  m_ascent = m_metrics->ascent();
  m_face = QRawFont::fromFont(font);
  m_chars.assign(0x10000, TChar{});
  m_colour.clear();
  const QColor rgb = color.toRgb();
  for (const double v : {rgb.redF(), rgb.greenF(), rgb.blueF()}) {
    AppendNumber(m_colour, v);
    m_colour += ' ';
  }
  m_colour += "rg\n";
  m_page += m_colour;
}

TPdfPrintSurface::TChar& TPdfPrintSurface::Char(char16_t c) {
  TChar& info = m_chars[c];
  if (info.state != 0) return info;
  info.state = 2;
  if (!PlainCharacter(c) || !m_face.isValid()) return info;
  const QChar qc(c);
  const QList<quint32> glyphs = m_face.glyphIndexesForString(QString(qc));
  if (glyphs.size() != 1 || glyphs[0] == 0) return info;
  const QList<QPointF> advances = m_face.advancesForGlyphIndexes(glyphs);
  info.advance = static_cast<std::int32_t>(std::lround(advances.value(0).x() * 64));
  info.state = 1;
  const TPdfGlyphs::TGlyph glyph = m_glyphs.Glyph(m_face, glyphs[0]);
  m_glyphs.SetText(glyph, QStringView(&qc, 1));
  info.font = static_cast<std::int16_t>(glyph.font);
  info.code = glyph.code;
  return info;
}

bool TPdfPrintSurface::Simple(QStringView text, std::int64_t& advance) {
  advance = 0;
  for (const QChar c : text) {
    const TChar& info = Char(c.unicode());
    if (info.state != 1) return false;
    advance += info.advance;
  }
  return true;
}

int TPdfPrintSurface::TextWidth(QStringView text) {
  std::int64_t advance = 0;
  if (Simple(text, advance)) return static_cast<int>((advance + 32) >> 6);
  return m_metrics->horizontalAdvance(Borrowed(text));
}

int TPdfPrintSurface::TextHeight(QStringView text) { return text.isEmpty() ? 0 : m_height; }

int TPdfPrintSurface::CharHeight() { return m_height; }

int TPdfPrintSurface::AverageCharWidth() { return m_metrics->averageCharWidth(); }

QSize TPdfPrintSurface::PrintableSize() const { return {m_printer.width(), m_printer.height()}; }

void TPdfPrintSurface::SelectFont(int font) {
  if (font == m_currentFont) return;
  m_currentFont = font;
  m_page += "/F";
  m_page += std::to_string(font);
  m_page += ' ';
  AppendNumber(m_page, m_glyphs.FontSize(font));
  m_page += " Tf\n";
}

void TPdfPrintSurface::Position(double x, double baseline) {
  // Text space upright again inside the page's downward device space.
  m_page += "1 0 0 -1 ";
  AppendNumber(m_page, x);
  m_page += ' ';
  AppendNumber(m_page, baseline);
  m_page += " Tm\n";
}

void TPdfPrintSurface::DrawSimple(double x, double baseline, QStringView text) {
  Position(x, baseline);
  bool open = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const TChar& info = m_chars[text[i].unicode()];
    if (info.font != m_currentFont) {
      if (open) m_page += "> Tj\n";
      open = false;
      SelectFont(info.font);
    }
    if (!open) m_page += '<';
    open = true;
    AppendHex(m_page, info.code, 4);
  }
  if (open) m_page += "> Tj\n";
}

// Shaped by Qt as it would draw it, each glyph at its place. A glyph that
// is a character's own glyph in its face stands for that character, for
// readers of the pages, as in Qt's PDF (the characters tried are the
// text's own, composed and decomposed, in the basic plane as Qt's). Where
// a glyph drawn stands for no character (the joined forms of Arabic
// letters, ligatures), the piece's own text is given with its glyphs.
void TPdfPrintSurface::DrawShaped(double x, double baseline, QStringView text) {
  QTextLayout layout(Borrowed(text), m_font, &m_printer);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  layout.endLayout();
  if (!line.isValid()) return;
  const QString string = Borrowed(text);
  QStringList candidates;
  for (const QString& form : {string, string.normalized(QString::NormalizationForm_C),
                              string.normalized(QString::NormalizationForm_D)}) {
    for (const QChar c : form)
      if (!c.isSurrogate()) candidates << QString(c);
  }
  // The presentation forms of the text's letters: Arabic letters joined,
  // Latin ligatures. A face maps them to the glyphs it draws for them.
  for (const auto& [form, letters] : PresentationForms()) {
    if (std::all_of(letters.begin(), letters.end(), [&](QChar c) { return string.contains(c); }))
      candidates << QString(form);
  }
  const double top = baseline - line.ascent();
  const std::size_t start = m_page.size();
  bool unread = false;
  for (const QGlyphRun& run : layout.glyphRuns()) {
    const QRawFont face = run.rawFont();
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    for (qsizetype g = 0; g < glyphs.size(); ++g) {
      const TPdfGlyphs::TGlyph glyph = m_glyphs.Glyph(face, glyphs[g]);
      if (glyphs[g] != 0) {
        for (const QString& c : candidates) {
          if (face.glyphIndexesForString(c) == QList<quint32>{glyphs[g]}) {
            m_glyphs.SetText(glyph, c);
            break;
          }
        }
        if (!m_glyphs.HasText(glyph)) unread = true;
      }
      SelectFont(glyph.font);
      Position(x + positions[g].x(), top + positions[g].y());
      m_page += '<';
      AppendHex(m_page, glyph.code, 4);
      m_page += "> Tj\n";
    }
  }
  if (unread) {
    std::string span = "/Span << /ActualText <FEFF";
    for (const QChar c : text) AppendHex(span, c.unicode(), 4);
    span += "> >> BDC\n";
    m_page.insert(start, span);
    m_page += "EMC\n";
  }
}

// Leading spaces leave no mark: the rest is drawn where it would have
// begun, at their width from x.
void TPdfPrintSurface::DrawText(int x, int y, QStringView text) {
  qsizetype spaces = 0;
  while (spaces < text.size() && text[spaces] == u' ') ++spaces;
  if (spaces == text.size()) return;
  std::int64_t advance = 0;
  const double skipped =
      Simple(text.first(spaces), advance)
          ? advance / 64.0
          : QFontMetricsF(m_font, &m_printer).horizontalAdvance(Borrowed(text.first(spaces)));
  const QStringView rest = text.sliced(spaces);
  const double baseline = y + m_ascent;
  if (Simple(rest, advance))
    DrawSimple(x + skipped, baseline, rest);
  else
    DrawShaped(x + skipped, baseline, rest);
}

void TPdfPrintSurface::BeginPage() {
  m_page.clear();
  m_page += m_pageStart;
  m_page += m_colour;
  m_page += "BT\n";
  m_currentFont = -1;
}

void TPdfPrintSurface::EndPage() {
  m_page += "ET\nQ\n";
  std::string content;
  content.reserve(m_page.capacity());
  std::swap(content, m_page);
  m_pages->Add(std::move(content));
}

void TPdfPrintSurface::NewPage() {
  EndPage();
  BeginPage();
}

void TPdfPrintSurface::EndDoc() {
  if (m_ended) return;
  m_ended = true;
  EndPage();
  const std::vector<int> pageIds = m_pages->Finish();
  const std::string fonts = m_glyphs.Write(*m_writer);
  m_writer->WriteObject(m_resources, "<< /ProcSet [/PDF /Text] /Font <<" + fonts + " >> >>");
  std::string kids;
  kids.reserve(pageIds.size() * 8);
  for (const int id : pageIds) kids += std::to_string(id) + " 0 R ";
  m_writer->WriteObject(m_pagesId, "<< /Type /Pages /Kids [" + kids + "] /Count " +
                                       std::to_string(pageIds.size()) + " >>");
  m_writer->WriteObject(m_catalog,
                        "<< /Type /Catalog /Pages " + std::to_string(m_pagesId) + " 0 R >>");
  m_writer->WriteObject(m_info, "<< /Producer (Karmola) >>");
  m_writer->Finish(m_catalog, m_info);
  m_sink->Finish();
}
