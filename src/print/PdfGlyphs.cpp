/*
 * Gathers the glyphs drawn on the pages and, once the pages are done, writes them as embedded PDF
 * fonts. Glyph gives each glyph a code in its face's list, which page content can use at once;
 * SetText adds the text it stands for. Write then turns each list into a TrueType program, a
 * descriptor, a width table and a map from codes to text. The position in the used list is the
 * code in all of these, so entries are appended and not moved or removed. Glyphs first met after
 * Write are missing from the fonts written.
 */
#include "print/PdfGlyphs.h"

#include <algorithm>
#include <cmath>

#include "print/PdfWriter.h"
#include "print/TrueTypeFont.h"

namespace {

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

// The six capitals that mark a font as a part of a face ("AAAAAB+").
std::string SubsetTag(int number) {
  std::string tag(6, 'A');
  // Base 26 from the last letter: 28 gives C (28 % 26 = 2), then B (28 / 26 = 1), so AAAABC+.
  for (int i = 5; i >= 0 && number > 0; --i, number /= 26)
    tag[static_cast<std::size_t>(i)] += number % 26;
  return tag + '+';
}

}  // namespace

int TPdfGlyphs::FaceIndex(const QRawFont& face) {
  for (std::size_t i = 0; i < m_faces.size(); ++i)
    if (m_faces[i].raw == face) return static_cast<int>(i);
  // Code 0 is taken by an empty entry, so the first glyph of a face gets code 1 and 0 stays free
  // to mean no glyph.
  m_faces.push_back({face, FaceName(face), {}, {TUsed{}}});
  return static_cast<int>(m_faces.size() - 1);
}

TPdfGlyphs::TGlyph TPdfGlyphs::Glyph(const QRawFont& raw, quint32 glyphIndex) {
  const int faceIndex = FaceIndex(raw);
  TFace& face = m_faces[static_cast<std::size_t>(faceIndex)];
  const auto found = face.codes.find(glyphIndex);
  if (found != face.codes.end()) return {faceIndex, found->second};
  if (face.used.size() > 0xFFFF) return {faceIndex, 0};  // more glyphs than codes: none
  // The width as Qt places the next glyph: in 1/64 pixel.
  const double advance = raw.advancesForGlyphIndexes(QList<quint32>{glyphIndex}).value(0).x();
  // An advance of 7.51 pixels at a size of 16 pixels is rounded to 481/64, or 7.515625, and gives
  // a width of 469.73 thousandths.
  const double width = std::round(advance * 64) / 64 * 1000 / raw.pixelSize();
  const auto code = static_cast<std::uint16_t>(face.used.size());
  face.used.push_back({glyphIndex, width, {}});
  face.codes.emplace(glyphIndex, code);
  return {faceIndex, code};
}

void TPdfGlyphs::SetText(TGlyph glyph, QStringView text) {
  TUsed& used = m_faces[static_cast<std::size_t>(glyph.font)].used[glyph.code];
  // The first text stays: a glyph that two characters share is read back as the one set first.
  if (used.text.empty()) used.text.assign(text.utf16(), text.utf16() + text.size());
}

std::string TPdfGlyphs::Write(TPdfWriter& writer) const {
  std::string entries;
  for (std::size_t f = 0; f < m_faces.size(); ++f) {
    // The number f is the one TGlyph::font carries, so the /F names selected on the pages match
    // these entries.
    const int fontId = writer.NewObject();
    WriteFont(writer, m_faces[f], fontId);
    entries += " /F" + std::to_string(f) + ' ' + std::to_string(fontId) + " 0 R";
  }
  return entries;
}

void TPdfGlyphs::WriteFont(TPdfWriter& writer, const TFace& face, int fontId) const {
  // The outlines in design units.
  QRawFont design = face.raw;
  // At a pixel size of one em, a pixel is a design unit; a copy is resized so that face.raw keeps
  // the size the pages select.
  design.setPixelSize(design.unitsPerEm());
  const int em = static_cast<int>(std::lround(design.unitsPerEm()));
  std::vector<TTrueTypeGlyph> glyphs(face.used.size());
  // Slot 0 keeps an empty outline, so that glyph numbers in the TrueType program equal the codes,
  // as /CIDToGIDMap /Identity below assumes.
  for (std::size_t code = 1; code < face.used.size(); ++code) {
    const quint32 index = face.used[code].index;
    glyphs[code].outline = design.pathForGlyph(index);
    glyphs[code].advance = static_cast<int>(
        std::lround(design.advancesForGlyphIndexes(QList<quint32>{index}).value(0).x()));
  }
  const auto ascii = [](const QString& text) {
    std::string out;
    for (const QChar c : text)
      if (c.unicode() >= 0x20 && c.unicode() < 0x7F) out += static_cast<char>(c.unicode());
    return out;
  };
  const TTrueTypeMetrics metrics{ascii(design.familyName()),
                                 ascii(design.styleName()),
                                 face.name,
                                 em,
                                 static_cast<int>(std::lround(design.ascent())),
                                 static_cast<int>(std::lround(design.descent()))};
  int bounds[4];
  const std::string program = TrueTypeFont(glyphs, metrics, bounds);
  // The descriptor counts in thousandths of the em: with an em of 2048, an ascent of 1536 becomes
  // 750.
  const double scale = 1000.0 / em;

  const int programId = writer.NewObject();
  writer.WriteStream(programId, " /Length1 " + std::to_string(program.size()), program, true);

  const std::string name = SubsetTag(fontId) + face.name;
  std::string descriptor = "<< /Type /FontDescriptor /FontName /" + name + " /Flags 4 /FontBBox [";
  for (const int v : bounds) {
    descriptor += ' ';
    AppendNumber(descriptor, v * scale);
  }
  // Readers measure the lines of text by the face's ascent and descent.
  descriptor += " ] /ItalicAngle 0 /Ascent ";
  AppendNumber(descriptor, design.ascent() * scale);
  descriptor += " /Descent ";
  // Qt gives the descent as a positive distance below the baseline, while PDF wants a negative
  // height.
  AppendNumber(descriptor, -design.descent() * scale);
  descriptor += " /CapHeight ";
  AppendNumber(descriptor, design.capHeight() * scale);
  descriptor += " /StemV 80 /FontFile2 " + std::to_string(programId) + " 0 R >>";
  const int descriptorId = writer.NewObject();
  writer.WriteObject(descriptorId, descriptor);

  std::string widths = "[0 [";
  // One run of widths starting at code 0, so the order of used is enough to match them to their
  // codes.
  for (const TUsed& used : face.used) {
    AppendNumber(widths, used.width);
    widths += ' ';
  }
  widths += "]]";
  const int cidFontId = writer.NewObject();
  writer.WriteObject(cidFontId, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name +
                                    " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) "
                                    "/Supplement 0 >> /FontDescriptor " +
                                    std::to_string(descriptorId) +
                                    " 0 R /CIDToGIDMap /Identity /W " + widths + " >>");

  std::string map =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  std::vector<std::size_t> mapped;
  for (std::size_t code = 1; code < face.used.size(); ++code)
    if (!face.used[code].text.empty()) mapped.push_back(code);
  // A bfchar block may hold at most 100 entries: 250 mapped codes make blocks of 100, 100 and 50.
  for (std::size_t at = 0; at < mapped.size(); at += 100) {
    const std::size_t n = std::min<std::size_t>(100, mapped.size() - at);
    map += std::to_string(n) + " beginbfchar\n";
    for (std::size_t k = at; k < at + n; ++k) {
      map += '<';
      AppendHex(map, static_cast<unsigned>(mapped[k]), 4);
      map += "> <";
      for (const char16_t u : face.used[mapped[k]].text) AppendHex(map, u, 4);
      map += ">\n";
    }
    map += "endbfchar\n";
  }
  map += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  const int toUnicodeId = writer.NewObject();
  writer.WriteStream(toUnicodeId, {}, map, true);

  writer.WriteObject(fontId, "<< /Type /Font /Subtype /Type0 /BaseFont /" + name +
                                 " /Encoding /Identity-H /DescendantFonts [" +
                                 std::to_string(cidFontId) + " 0 R] /ToUnicode " +
                                 std::to_string(toUnicodeId) + " 0 R >>");
}
