// The glyphs a printout draws, as PDF fonts of the program's own making:
// each glyph's outline, taken from the face Qt draws it in, becomes a
// procedure of a Type 3 font of up to 256 glyphs, with the text it stands
// for so that readers can copy and search the pages. Works for any face Qt
// can give outlines of, whatever its file format.
#pragma once

#include <QRawFont>
#include <QRectF>
#include <QStringView>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class TPdfWriter;

class TPdfGlyphs {
 public:
  // A glyph of one of the PDF fonts: the font's number and its code there.
  struct TGlyph {
    int font = 0;
    std::uint8_t code = 0;
  };

  // The glyph glyphIndex of face, made at its first use.
  TGlyph Glyph(const QRawFont& face, quint32 glyphIndex);
  // The text glyph stands for, when it is one character's glyph; set once.
  void SetText(TGlyph glyph, QStringView text);

  // The size to select font number font at (Tf), in the face's pixels.
  double FontSize(int font) const { return m_fonts[static_cast<std::size_t>(font)].size; }

  // Writes the fonts and gives the entries of the resources' font
  // dictionary: "/F0 12 0 R /F1 13 0 R".
  std::string Write(TPdfWriter& writer) const;

 private:
  struct TProc {
    std::string outline;  // path operators in glyph space
    double width = 0;     // in glyph space
    QRectF bounds;        // in glyph space
    std::u16string text;
  };
  struct TFont {
    int face = 0;
    double size = 0;
    std::vector<TProc> procs;
  };
  struct TFace {
    QRawFont raw;
    std::string name;
    std::unordered_map<quint32, TGlyph> glyphs;
    int lastFont = -1;  // the face's font with room left, or -1
  };
  int FaceIndex(const QRawFont& face);
  TProc MakeProc(const QRawFont& face, quint32 glyphIndex) const;

  std::vector<TFace> m_faces;
  std::vector<TFont> m_fonts;
};

// Appends value with at most decimals digits after the point, trailing
// zeros left off.
void AppendNumber(std::string& out, double value, int decimals = 3);
