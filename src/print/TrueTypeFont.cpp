/*
 * Turns glyph outlines into the bytes of a TrueType font. TContours changes a path into rounded
 * points joined by lines and quadratic curves, Glyph encodes them as one glyf entry, and
 * TrueTypeFont gathers the entries together with their offsets, widths and overall limits. The
 * remaining tables follow, then the directory, the padded table data and finally the checksum
 * adjustment, which needs the finished file. Numbers go through Put16 and Put32, since the format
 * is big-endian.
 */
#include "print/TrueTypeFont.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <map>

namespace {

// Keeps the low 16 bits, high byte first, so negative values come out in two's complement: -3 is
// written as FF FD. Larger values wrap silently.
void Put16(std::string& out, int value) {
  const auto v = static_cast<std::uint16_t>(value);
  out += static_cast<char>(v >> 8);
  out += static_cast<char>(v & 0xFF);
}

void Put32(std::string& out, std::uint32_t v) {
  Put16(out, static_cast<int>(v >> 16));
  Put16(out, static_cast<int>(v & 0xFFFF));
}

// Adds big-endian 32-bit words modulo 2^32, as the format defines it. A short last word counts as
// if filled with zeros, so the sum is the same before and after a table is padded.
std::uint32_t Checksum(const std::string& data) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < data.size(); i += 4) {
    std::uint32_t word = 0;
    for (std::size_t k = 0; k < 4; ++k)
      word = (word << 8) | (i + k < data.size() ? static_cast<unsigned char>(data[i + k]) : 0u);
    sum += word;
  }
  return sum;
}

struct TPoint {
  int x = 0, y = 0;
  bool onCurve = true;
  bool operator==(const TPoint&) const = default;
};

QPointF Mix(QPointF a, QPointF b, double t) { return a + (b - a) * t; }

// The contours of an outline, y going up: on-curve points and the control
// points of quadratic curves between them.
class TContours {
 public:
  explicit TContours(const QPainterPath& path) {
    QPointF at;
    for (int i = 0; i < path.elementCount(); ++i) {
      const QPainterPath::Element e = path.elementAt(i);
      const QPointF p(e.x, -e.y);
      switch (e.type) {
        case QPainterPath::MoveToElement:
          Close();
          Add(p, true);
          break;
        case QPainterPath::LineToElement:
          Add(p, true);
          break;
        case QPainterPath::CurveToElement: {
          const QPointF c2(path.elementAt(i + 1).x, -path.elementAt(i + 1).y);
          const QPointF end(path.elementAt(i + 2).x, -path.elementAt(i + 2).y);
          Cubic(at, p, c2, end);
          // A cubic takes three path elements; the two data elements are skipped here, and at is
          // set by hand because continue passes over the assignment below the switch.
          i += 2;
          at = end;
          continue;
        }
        case QPainterPath::CurveToDataElement:
          break;
      }
      at = p;
    }
    Close();
  }
  const std::vector<std::vector<TPoint>>& Get() const { return m_contours; }

 private:
  void Add(QPointF p, bool onCurve) {
    const TPoint point{static_cast<int>(std::lround(p.x())), static_cast<int>(std::lround(p.y())),
                       onCurve};
    // Rounding can make neighbouring on-curve points equal; the second adds nothing to the
    // contour. Control points are kept even so.
    if (onCurve && !m_current.empty() && m_current.back() == point) return;
    m_current.push_back(point);
  }
  // Each piece of the cubic by one quadratic through its ends whose control
  // point is where the cubic's two would meet; pieces enough for the
  // difference to stay under half a unit (it falls with their number
  // cubed). A cubic made from a quadratic is one piece, exactly.
  void Cubic(QPointF p0, QPointF c1, QPointF c2, QPointF p3) {
    const QPointF third = p3 - 3 * c2 + 3 * c1 - p0;
    const double error = std::hypot(third.x(), third.y()) * std::sqrt(3.0) / 36;
    // For a third difference of length 100 the error is about 4.8 units, the cube root of 9.6 is
    // 2.1, and three pieces are used. The cap of 16 limits the point count; for curves that would
    // need more, the half-unit bound no longer holds.
    const int pieces = std::clamp(static_cast<int>(std::ceil(std::cbrt(error / 0.5))), 1, 16);
    for (int k = 0; k < pieces; ++k) {
      // The piece from t0 to t1 by de Casteljau's construction.
      const double t0 = static_cast<double>(k) / pieces, t1 = static_cast<double>(k + 1) / pieces;
      const auto at = [&](double t) {
        const QPointF a = Mix(p0, c1, t), b = Mix(c1, c2, t), c = Mix(c2, p3, t);
        const QPointF d = Mix(a, b, t), e = Mix(b, c, t);
        return std::tuple(Mix(d, e, t), d, e);
      };
      const auto [q0, d0, e0] = at(t0);
      const auto [q3, d1, e1] = at(t1);
      const double span = t1 - t0;
      // The tangents at the piece's ends give its inner control points.
      const QPointF s0 = (e0 - d0) * 3 * span, s1 = (e1 - d1) * 3 * span;
      const QPointF k1 = q0 + s0 / 3, k2 = q3 - s1 / 3;
      // For a cubic raised from a quadratic, 3 * (k1 + k2) equals q0 + q3 plus four times the
      // quadratic's control point, so this gives that point back.
      Add((3 * (k1 + k2) - (q0 + q3)) / 4, false);
      Add(q3, true);
    }
  }
  void Close() {
    // TrueType closes a contour by itself, so a last point equal to the first is dropped. What
    // then has fewer than two points draws nothing and is left out.
    if (m_current.size() > 1 && m_current.back() == m_current.front()) m_current.pop_back();
    if (m_current.size() > 1) m_contours.push_back(std::move(m_current));
    m_current.clear();
  }

  std::vector<std::vector<TPoint>> m_contours;
  std::vector<TPoint> m_current;
};

struct TGlyphData {
  std::string bytes;
  int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  int points = 0, contours = 0;
};

TGlyphData Glyph(const QPainterPath& outline) {
  TGlyphData glyph;
  const TContours contours(outline);
  if (contours.Get().empty()) return glyph;
  glyph.xMin = glyph.yMin = INT_MAX;
  glyph.xMax = glyph.yMax = INT_MIN;
  std::string ends, flags, xs, ys;
  // last starts at -1 because the format stores the index of each contour's last point: contours
  // of 4 and 3 points give 3 and 6. x and y are not reset between contours, since the changes run
  // on across them.
  int last = -1, x = 0, y = 0;
  for (const auto& contour : contours.Get()) {
    for (const TPoint& p : contour) {
      glyph.xMin = std::min(glyph.xMin, p.x);
      glyph.yMin = std::min(glyph.yMin, p.y);
      glyph.xMax = std::max(glyph.xMax, p.x);
      glyph.yMax = std::max(glyph.yMax, p.y);
      flags += static_cast<char>(p.onCurve ? 1 : 0);  // coordinates as 16-bit changes
      Put16(xs, p.x - x);
      Put16(ys, p.y - y);
      x = p.x;
      y = p.y;
    }
    last += static_cast<int>(contour.size());
    Put16(ends, last);
  }
  glyph.points = last + 1;
  glyph.contours = static_cast<int>(contours.Get().size());
  std::string& out = glyph.bytes;
  Put16(out, glyph.contours);
  for (const int v : {glyph.xMin, glyph.yMin, glyph.xMax, glyph.yMax}) Put16(out, v);
  out += ends;
  Put16(out, 0);  // no instructions
  // The format wants the flags first, then the x changes, then the y changes. Zero bytes after
  // them keep the next glyph's offset a multiple of four.
  out += flags + xs + ys;
  while (out.size() % 4) out += '\0';
  return glyph;
}

// The naming table: family, style, full name and PostScript name, for
// Macintosh (Roman) and for Windows (UTF-16, US English), in the order the
// format asks for.
std::string NameTable(const TTrueTypeMetrics& metrics) {
  const std::pair<int, std::string> names[] = {{1, metrics.family},
                                               {2, metrics.style},
                                               {4, metrics.family + ' ' + metrics.style},
                                               {6, metrics.postScriptName}};
  struct TRecord {
    int platform, encoding, language, id;
    std::string text;
  };
  std::vector<TRecord> records;
  for (const auto& [id, text] : names) records.push_back({1, 0, 0, id, text});
  for (const auto& [id, text] : names) {
    std::string wide;
    for (const char c : text) Put16(wide, static_cast<unsigned char>(c));
    records.push_back({3, 1, 0x409, id, wide});
  }
  std::string table, strings;
  Put16(table, 0);
  Put16(table, static_cast<int>(records.size()));
  // Where the strings begin: 6 header bytes plus eight records of 12 give 102. Offsets in the
  // records count from there.
  Put16(table, static_cast<int>(6 + 12 * records.size()));
  for (const TRecord& r : records) {
    for (const int v : {r.platform, r.encoding, r.language, r.id}) Put16(table, v);
    Put16(table, static_cast<int>(r.text.size()));
    Put16(table, static_cast<int>(strings.size()));
    strings += r.text;
  }
  return table + strings;
}

}  // namespace

std::string TrueTypeFont(const std::vector<TTrueTypeGlyph>& glyphs, const TTrueTypeMetrics& metrics,
                         int bounds[4]) {
  const int count = static_cast<int>(glyphs.size());
  std::string glyf, loca, hmtx;
  int xMin = INT_MAX, yMin = INT_MAX, xMax = INT_MIN, yMax = INT_MIN;
  int maxPoints = 0, maxContours = 0, maxAdvance = 0;
  int minLsb = INT_MAX, minRsb = INT_MAX, maxExtent = INT_MIN;
  for (const TTrueTypeGlyph& g : glyphs) {
    const TGlyphData data = Glyph(g.outline);
    Put32(loca, static_cast<std::uint32_t>(glyf.size()));
    glyf += data.bytes;
    Put16(hmtx, std::max(0, g.advance));
    Put16(hmtx, data.xMin);
    maxAdvance = std::max(maxAdvance, g.advance);
    // An empty glyph counts for its width but must not pull the box or the side bearings to zero.
    if (data.contours == 0) continue;
    xMin = std::min(xMin, data.xMin);
    yMin = std::min(yMin, data.yMin);
    xMax = std::max(xMax, data.xMax);
    yMax = std::max(yMax, data.yMax);
    maxPoints = std::max(maxPoints, data.points);
    maxContours = std::max(maxContours, data.contours);
    minLsb = std::min(minLsb, data.xMin);
    minRsb = std::min(minRsb, g.advance - data.xMax);
    maxExtent = std::max(maxExtent, data.xMax);
  }
  // One entry more than there are glyphs: a glyph's length is the next offset minus its own, so an
  // empty glyph shows as two equal offsets.
  Put32(loca, static_cast<std::uint32_t>(glyf.size()));
  if (xMin == INT_MAX) xMin = yMin = xMax = yMax = minLsb = minRsb = maxExtent = 0;
  bounds[0] = xMin;
  bounds[1] = yMin;
  bounds[2] = xMax;
  bounds[3] = yMax;

  std::map<std::string, std::string> tables;  // in the order of their tags
  std::string& head = tables["head"];
  Put32(head, 0x00010000);
  Put32(head, 0x00010000);
  Put32(head, 0);  // checkSumAdjustment, set at the end
  Put32(head, 0x5F0F3CF5);
  Put16(head, 1);  // baseline at y = 0
  Put16(head, metrics.unitsPerEm);
  head.append(16, '\0');  // created and modified
  for (const int v : {xMin, yMin, xMax, yMax}) Put16(head, v);
  Put16(head, 0);  // macStyle
  Put16(head, 8);  // lowestRecPPEM
  Put16(head, 2);  // fontDirectionHint
  Put16(head, 1);  // long offsets in loca
  Put16(head, 0);

  std::string& hhea = tables["hhea"];
  Put32(hhea, 0x00010000);
  Put16(hhea, metrics.ascent);
  Put16(hhea, -metrics.descent);
  Put16(hhea, 0);
  Put16(hhea, maxAdvance);
  Put16(hhea, minLsb);
  Put16(hhea, minRsb);
  Put16(hhea, maxExtent);
  Put16(hhea, 1);  // caret upright
  Put16(hhea, 0);
  Put16(hhea, 0);
  hhea.append(8, '\0');
  Put16(hhea, 0);
  Put16(hhea, count);

  std::string& maxp = tables["maxp"];
  Put32(maxp, 0x00010000);
  Put16(maxp, count);
  Put16(maxp, maxPoints);
  Put16(maxp, maxContours);
  Put16(maxp, 0);
  Put16(maxp, 0);
  Put16(maxp, 2);  // zones
  for (int i = 0; i < 8; ++i) Put16(maxp, 0);

  std::string& post = tables["post"];
  Put32(post, 0x00030000);  // no glyph names
  post.append(28, '\0');

  // A character map that maps nothing: PDF readers find glyphs by number.
  std::string& cmap = tables["cmap"];
  Put16(cmap, 0);
  Put16(cmap, 1);
  Put16(cmap, 3);
  Put16(cmap, 1);
  Put32(cmap, 12);
  // A format 4 subtable of twelve 16-bit values, 24 bytes, with just the closing segment the
  // format demands; 0xFFFF plus the delta 1 wraps to glyph 0.
  for (const int v : {4, 24, 0, 2, 2, 0, 0, 0xFFFF, 0, 0xFFFF, 1, 0}) Put16(cmap, v);

  tables["name"] = NameTable(metrics);
  tables["glyf"] = std::move(glyf);
  tables["loca"] = std::move(loca);
  tables["hmtx"] = std::move(hmtx);

  const int numTables = static_cast<int>(tables.size());
  // With nine tables power is 8 and log2 is 3, so the directory's search fields become 128, 3 and
  // 16.
  int power = 1, log2 = 0;
  while (power * 2 <= numTables) power *= 2, ++log2;
  std::string font;
  Put32(font, 0x00010000);
  Put16(font, numTables);
  Put16(font, power * 16);
  Put16(font, log2);
  Put16(font, numTables * 16 - power * 16);
  std::size_t offset = 12 + 16 * tables.size();
  std::size_t headOffset = 0;
  for (const auto& [tag, data] : tables) {
    font += tag;
    Put32(font, Checksum(data));
    Put32(font, static_cast<std::uint32_t>(offset));
    Put32(font, static_cast<std::uint32_t>(data.size()));
    if (tag == "head") headOffset = offset;
    // Rounded up to four like the padding in the loop below; the two must agree or the directory
    // points at wrong places. The 54 bytes of head take 56.
    offset += (data.size() + 3) / 4 * 4;
  }
  for (const auto& [tag, data] : tables) {
    font += data;
    while (font.size() % 4) font += '\0';
  }
  // The sum is taken while the field in head is still zero, and the directory holds head's
  // checksum from that state too. Once the field is filled in, the whole file sums to 0xB1B0AFBA.
  const std::uint32_t adjustment = 0xB1B0AFBAu - Checksum(font);
  for (int k = 0; k < 4; ++k)
    font[headOffset + 8 + static_cast<std::size_t>(k)] =
        static_cast<char>(adjustment >> (24 - 8 * k));
  return font;
}
