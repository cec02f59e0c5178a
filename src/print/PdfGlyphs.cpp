#include "print/PdfGlyphs.h"

#include <QPainterPath>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>

#include "print/PdfWriter.h"

namespace {
// Glyph space: a thousand units to the face's pixel size.
constexpr double kUnits = 1000.0;

// A name fit for a PDF name object: the face's family and style, without
// spaces and with anything unusual left out ("NimbusSans-Regular").
std::string FaceName(const QRawFont& face) {
  std::string name;
  auto add = [&name](const QString& part) {
    for (const QChar c : part) {
      const char16_t u = c.unicode();
      if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9'))
        name += static_cast<char>(u);
    }
  };
  add(face.familyName());
  const std::size_t family = name.size();
  add(face.styleName());
  if (name.size() > family) name.insert(family, 1, '-');
  return name.empty() ? std::string("Font") : name;
}

void AppendHex(std::string& out, unsigned value, int digits) {
  static const char kHex[] = "0123456789ABCDEF";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(value >> shift) & 15];
}
}  // namespace

void AppendNumber(std::string& out, double value, int decimals) {
  static constexpr double kHalfUnit[] = {0.5, 0.05, 0.005, 5e-4, 5e-5, 5e-6, 5e-7, 5e-8, 5e-9, 5e-10};
  decimals = std::clamp(decimals, 0, 9);
  if (std::fabs(value) < kHalfUnit[decimals]) value = 0;  // no "-0"
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  char* end = result.ptr;
  if (decimals > 0) {
    while (end[-1] == '0') --end;
    if (end[-1] == '.') --end;
  }
  out.append(buffer, end);
}

int TPdfGlyphs::FaceIndex(const QRawFont& face) {
  for (std::size_t i = 0; i < m_faces.size(); ++i)
    if (m_faces[i].raw == face) return static_cast<int>(i);
  m_faces.push_back({face, FaceName(face), {}, -1});
  return static_cast<int>(m_faces.size() - 1);
}

TPdfGlyphs::TProc TPdfGlyphs::MakeProc(const QRawFont& face, quint32 glyphIndex) const {
  TProc proc;
  const double scale = kUnits / face.pixelSize();
  const quint32 index = glyphIndex;
  // In 1/64 pixel, as Qt adds advances up.
  const double advance = face.advancesForGlyphIndexes(QList<quint32>{index}).value(0).x();
  proc.width = std::round(advance * 64) / 64 * scale;
  const QPainterPath path = face.pathForGlyph(glyphIndex);
  std::string& out = proc.outline;
  auto point = [&](const QPainterPath::Element& e) {
    AppendNumber(out, e.x * scale, 2);
    out += ' ';
    AppendNumber(out, -e.y * scale, 2);  // glyph space goes up
    out += ' ';
  };
  for (int i = 0; i < path.elementCount(); ++i) {
    const QPainterPath::Element e = path.elementAt(i);
    switch (e.type) {
      case QPainterPath::MoveToElement:
        point(e);
        out += "m\n";
        break;
      case QPainterPath::LineToElement:
        point(e);
        out += "l\n";
        break;
      case QPainterPath::CurveToElement:
        point(e);
        point(path.elementAt(++i));
        point(path.elementAt(++i));
        out += "c\n";
        break;
      case QPainterPath::CurveToDataElement:  // only after a CurveToElement
        break;
    }
  }
  if (!out.empty()) out += path.fillRule() == Qt::OddEvenFill ? "f*\n" : "f\n";
  const QRectF r = path.boundingRect();
  proc.bounds = QRectF(QPointF(r.left() * scale, -r.bottom() * scale),
                       QPointF(r.right() * scale, -r.top() * scale));
  return proc;
}

TPdfGlyphs::TGlyph TPdfGlyphs::Glyph(const QRawFont& raw, quint32 glyphIndex) {
  const int faceIndex = FaceIndex(raw);
  TFace& face = m_faces[static_cast<std::size_t>(faceIndex)];
  const auto found = face.glyphs.find(glyphIndex);
  if (found != face.glyphs.end()) return found->second;
  if (face.lastFont < 0 || m_fonts[static_cast<std::size_t>(face.lastFont)].procs.size() == 256) {
    // Code 0 is a blank glyph half an em wide that is never drawn: PDF
    // readers that cannot know a Type 3 font's scale guess it from the
    // first glyph with a width (poppler's pdftotext and viewers do), and
    // this one tells them the scale is as it stands, so that the lines of
    // text they find are as tall as the face's.
    TProc blank;
    blank.width = kUnits / 2;
    m_fonts.push_back({faceIndex, raw.pixelSize(), {blank}});
    face.lastFont = static_cast<int>(m_fonts.size() - 1);
  }
  TFont& font = m_fonts[static_cast<std::size_t>(face.lastFont)];
  const TGlyph glyph{face.lastFont, static_cast<std::uint8_t>(font.procs.size())};
  font.procs.push_back(MakeProc(raw, glyphIndex));
  face.glyphs.emplace(glyphIndex, glyph);
  return glyph;
}

void TPdfGlyphs::SetText(TGlyph glyph, QStringView text) {
  TProc& proc = m_fonts[static_cast<std::size_t>(glyph.font)].procs[glyph.code];
  if (proc.text.empty()) proc.text.assign(text.utf16(), text.utf16() + text.size());
}

std::string TPdfGlyphs::Write(TPdfWriter& writer) const {
  std::string entries;
  for (std::size_t f = 0; f < m_fonts.size(); ++f) {
    const TFont& font = m_fonts[f];
    const TFace& face = m_faces[static_cast<std::size_t>(font.face)];
    const int fontId = writer.NewObject();
    const int toUnicodeId = writer.NewObject();
    std::string procs, widths, differences;
    QRectF box;
    for (std::size_t code = 0; code < font.procs.size(); ++code) {
      const TProc& proc = font.procs[code];
      const int procId = writer.NewObject();
      std::string body;
      AppendNumber(body, proc.width);
      body += " 0 ";
      if (proc.outline.empty()) {
        body += "0 0 0 0 d1\n";
      } else {
        for (const double v : {proc.bounds.left(), proc.bounds.top(), proc.bounds.right(),
                               proc.bounds.bottom()}) {
          AppendNumber(body, v, 2);
          body += ' ';
        }
        body += "d1\n";
        body += proc.outline;
        box = box.united(proc.bounds);
      }
      writer.WriteStream(procId, {}, body, body.size() > 256);
      procs += " /g" + std::to_string(code) + ' ' + std::to_string(procId) + " 0 R";
      differences += " /g" + std::to_string(code);
      widths += ' ';
      AppendNumber(widths, proc.width);
    }

    std::string map =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n";
    // A glyph that stands for no known text stands for none, rather than
    // for its code read as a letter.
    std::vector<std::size_t> mapped(font.procs.size());
    std::iota(mapped.begin(), mapped.end(), std::size_t{0});
    for (std::size_t at = 0; at < mapped.size(); at += 100) {
      const std::size_t n = std::min<std::size_t>(100, mapped.size() - at);
      map += std::to_string(n) + " beginbfchar\n";
      for (std::size_t k = at; k < at + n; ++k) {
        map += '<';
        AppendHex(map, static_cast<unsigned>(mapped[k]), 2);
        map += "> <";
        for (const char16_t u : font.procs[mapped[k]].text) AppendHex(map, u, 4);
        map += ">\n";
      }
      map += "endbfchar\n";
    }
    map += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    writer.WriteStream(toUnicodeId, {}, map, true);

    std::string bbox = "[";
    for (const double v : {std::floor(box.left()), std::floor(box.top()), std::ceil(box.right()),
                           std::ceil(box.bottom())}) {
      bbox += ' ';
      AppendNumber(bbox, v, 0);
    }
    bbox += " ]";
    // Readers measure the lines of text by the face's ascent and descent,
    // in its design units.
    QRawFont design = face.raw;
    design.setPixelSize(design.unitsPerEm());
    const double designScale = kUnits / design.unitsPerEm();
    std::string descriptor = "<< /Type /FontDescriptor /FontName /" + face.name +
                             " /Flags 4 /FontBBox " + bbox + " /ItalicAngle 0 /Ascent ";
    AppendNumber(descriptor, design.ascent() * designScale);
    descriptor += " /Descent ";
    AppendNumber(descriptor, -design.descent() * designScale);
    descriptor += " /CapHeight ";
    AppendNumber(descriptor, design.capHeight() * designScale);
    descriptor += " /StemV 80 >>";
    const int descriptorId = writer.NewObject();
    writer.WriteObject(descriptorId, descriptor);

    std::string dict = "<< /Type /Font /Subtype /Type3 /Name /" + face.name + " /BaseFont /" +
                       face.name + " /FontDescriptor " + std::to_string(descriptorId) +
                       " 0 R /FontBBox " + bbox;
    dict += " /FontMatrix [0.001 0 0 0.001 0 0] /CharProcs <<" + procs +
            " >> /Encoding << /Type /Encoding /Differences [0" + differences +
            "] >> /FirstChar 0 /LastChar " + std::to_string(font.procs.size() - 1) +
            " /Widths [" + widths + " ] /ToUnicode " + std::to_string(toUnicodeId) +
            " 0 R /Resources << >> >>";
    writer.WriteObject(fontId, dict);
    entries += " /F" + std::to_string(f) + ' ' + std::to_string(fontId) + " 0 R";
  }
  return entries;
}
