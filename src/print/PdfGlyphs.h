// The glyphs a printout draws, as PDF fonts of the program's own making:
// for each face, the glyphs it uses are written as a TrueType font of their
// own (TrueTypeFont) from the outlines Qt gives, whatever the face's file
// format, with each glyph's width and the text it stands for, so that
// readers can copy and search the pages.
#pragma once

#include <QRawFont>
#include <QStringView>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class TPdfWriter;

class TPdfGlyphs {
 public:
  // A glyph of one of the PDF fonts: the font's number and the glyph's
  // code there (two bytes in the page's text).
  struct TGlyph {
    int font = 0;
    std::uint16_t code = 0;
  };

  // The glyph glyphIndex of face, taken in at its first use.
  TGlyph Glyph(const QRawFont& face, quint32 glyphIndex);
  // The text glyph stands for, when it is one character's glyph; set once.
  void SetText(TGlyph glyph, QStringView text);
  bool HasText(TGlyph glyph) const {
    return !m_faces[static_cast<std::size_t>(glyph.font)].used[glyph.code].text.empty();
  }

  // The size to select font number font at (Tf), in the face's pixels.
  double FontSize(int font) const {
    return m_faces[static_cast<std::size_t>(font)].raw.pixelSize();
  }

  // Writes the fonts and gives the entries of the resources' font
  // dictionary: "/F0 12 0 R /F1 13 0 R".
  std::string Write(TPdfWriter& writer) const;

 private:
  struct TUsed {
    quint32 index = 0;  // in the face
    double width = 0;   // in thousandths of the size
    std::u16string text;
  };
  struct TFace {
    QRawFont raw;
    std::string name;
    std::unordered_map<quint32, std::uint16_t> codes;
    std::vector<TUsed> used;  // by code; code 0 is no glyph
  };
  int FaceIndex(const QRawFont& face);
  void WriteFont(TPdfWriter& writer, const TFace& face, int fontId) const;

  std::vector<TFace> m_faces;
};
