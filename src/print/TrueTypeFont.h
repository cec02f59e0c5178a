// A TrueType font program made from glyph outlines, for the program's own
// PDF: Qt gives a face's outlines whatever its file format (TrueType,
// OpenType, Type 1), but not its file, so the glyphs a printout uses are
// written anew as a TrueType font of their own, quadratic curves standing
// in for cubic ones within a fraction of a design unit.
#pragma once

#include <QPainterPath>
#include <string>
#include <vector>

struct TTrueTypeGlyph {
  QPainterPath outline;  // design units, y going down as Qt gives it
  int advance = 0;       // design units
};

struct TTrueTypeMetrics {
  // The names the font calls itself by (printable ASCII): its family and
  // style ("Nimbus Sans", "Regular") and its PostScript name
  // ("NimbusSans-Regular"), which programs that rewrite a PDF keep.
  std::string family, style, postScriptName;
  int unitsPerEm = 1000;
  int ascent = 0;   // above the baseline, positive
  int descent = 0;  // below the baseline, positive
};

// The font file: glyph i of the font is glyphs[i]; glyph 0 should be the
// missing-glyph glyph. bounds gets the box around all glyphs, y going up.
std::string TrueTypeFont(const std::vector<TTrueTypeGlyph>& glyphs, const TTrueTypeMetrics& metrics,
                         int bounds[4]);
