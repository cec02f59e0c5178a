#include "toolkit/TextCodec.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

// Windows-1251 is written out here rather than taken from the system: not
// every Qt build carries a converter for it. The one byte that the code page
// leaves undefined, 0x98, stands for U+0098, so that any byte string decodes
// and encodes back to the same bytes.

namespace {

// The characters of bytes 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F in order.
constexpr std::array<char16_t, 64> kUpper1251 = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

char16_t Decode1251(unsigned char byte) noexcept {
  if (byte < 0x80) return byte;
  if (byte >= 0xC0) return static_cast<char16_t>(0x0410 + (byte - 0xC0));
  return kUpper1251[byte - 0x80];
}

// The byte of c in Windows-1251, or -1.
int Encode1251(char16_t c) noexcept {
  if (c < 0x80) return c;
  if (c >= 0x0410 && c <= 0x044F) return 0xC0 + (c - 0x0410);
  for (std::size_t i = 0; i < kUpper1251.size(); ++i)
    if (kUpper1251[i] == c) return static_cast<int>(0x80 + i);
  return -1;
}

bool IsContinuation(unsigned char byte) noexcept { return (byte & 0xC0) == 0x80; }

// The length of the valid multi-byte sequence at p (lead byte 0x80 or
// above), or 0 when it is not one.
int SequenceLength(const unsigned char* p, const unsigned char* end) noexcept {
  const unsigned char lead = *p;
  if (lead >= 0xC2 && lead <= 0xDF)  // two bytes: Cyrillic and most of Europe
    return end - p >= 2 && IsContinuation(p[1]) ? 2 : 0;
  int length;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // no overlong forms
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  if (end - p < length) return 0;
  if (p[1] < low || p[1] > high) return 0;
  for (int i = 2; i < length; ++i)
    if (!IsContinuation(p[i])) return 0;
  return length;
}

// The word checks below read the first byte as the lowest one.
static_assert(std::endian::native == std::endian::little);

std::uint64_t Word(const unsigned char* p) noexcept {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// Whether the eight bytes at p are four valid two-byte characters (leads
// 0xC2..0xDF, each followed by a continuation byte), as in Cyrillic text.
bool IsFourTwoByteCharacters(const unsigned char* p) noexcept {
  const std::uint64_t word = Word(p);
  // Bytes 0, 2, 4, 6 are 110xxxxx and bytes 1, 3, 5, 7 are 10xxxxxx ...
  if ((word & 0xC0E0C0E0C0E0C0E0ull) != 0x80C080C080C080C0ull) return false;
  // ... and no lead is 0xC0 or 0xC1 (overlong): bits 1..4 of each lead are
  // not all clear, which the add carries into bit 15 of its 16-bit lane.
  const std::uint64_t leadBits = word & 0x001E001E001E001Eull;
  return ((leadBits + 0x7FFF7FFF7FFF7FFFull) & 0x8000800080008000ull) == 0x8000800080008000ull;
}

}  // namespace

namespace {

// Set in the top bit of each byte of word that is zero; bits above the first
// such byte may be set wrongly, the lowest one is always right.
std::uint64_t ZeroBytes(std::uint64_t word) noexcept {
  return (word - 0x0101010101010101ull) & ~word & 0x8080808080808080ull;
}

// Whether bytes are valid UTF-8 up to their end or, with kStopAtNul, up to
// their first NUL. One pass over the bytes.
template <bool kStopAtNul>
bool IsValidUtf8Text(std::string_view bytes) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  while (p < end) {
    // A run of plain ASCII, eight bytes at a time: the first byte with its
    // high bit set (or a NUL) ends it.
    while (end - p >= 8) {
      const std::uint64_t word = Word(p);
      std::uint64_t stop = word & 0x8080808080808080ull;
      if constexpr (kStopAtNul) stop |= ZeroBytes(word);
      if (stop != 0) {
        p += std::countr_zero(stop) / 8;
        break;
      }
      p += 8;
    }
    while (p < end && *p < 0x80) {
      if (kStopAtNul && *p == 0) return true;
      ++p;
    }
    // The run of multi-byte characters that follows.
    while (p < end && *p >= 0x80) {
      if (end - p >= 8 && IsFourTwoByteCharacters(p)) {
        p += 8;
        continue;
      }
      const int length = SequenceLength(p, end);
      if (length == 0) return false;
      p += length;
    }
  }
  return true;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) noexcept { return IsValidUtf8Text<false>(bytes); }

TTextEncoding DetectEncoding(std::string_view bytes) noexcept {
  return IsValidUtf8(bytes) ? TTextEncoding::Utf8 : TTextEncoding::Windows1251;
}

TTextEncoding DetectFileEncoding(std::string_view bytes) noexcept {
  return IsValidUtf8Text<true>(bytes) ? TTextEncoding::Utf8 : TTextEncoding::Windows1251;
}

QString DecodeText(std::string_view bytes, TTextEncoding encoding) {
  if (encoding == TTextEncoding::Utf8)
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
  QChar* out = text.data();
  for (const char byte : bytes) *out++ = QChar(Decode1251(static_cast<unsigned char>(byte)));
  return text;
}

QString DecodeLabel(std::string_view bytes, TTextEncoding encoding) {
  const std::size_t shown = static_cast<std::size_t>(kShownLabelChars);
  // A character takes at least one byte in both encodings and at most four
  // in UTF-8 (two UTF-16 code units for four bytes).
  const std::size_t room = encoding == TTextEncoding::Utf8 ? 4 * shown : shown;
  if (bytes.size() <= shown) return DecodeText(bytes, encoding);
  std::string_view head = bytes.substr(0, std::min(bytes.size(), room));
  if (encoding == TTextEncoding::Utf8 && head.size() < bytes.size()) {
    // Cut before the sequence that the head would split.
    std::size_t cut = head.size();
    for (int back = 0; back < 3 && IsContinuation(static_cast<unsigned char>(bytes[cut])); ++back)
      --cut;
    head = head.substr(0, cut);
  }
  QString text = DecodeText(head, encoding);
  bool cutShort = head.size() < bytes.size();
  if (text.size() > kShownLabelChars) {
    qsizetype keep = kShownLabelChars;
    if (text[keep - 1].isHighSurrogate()) --keep;
    text.truncate(keep);
    cutShort = true;
  }
  if (cutShort) text += QChar(0x2026);
  return text;
}

std::optional<std::string> EncodeText(const QString& text, TTextEncoding encoding) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(text.size()));
  const char16_t* p = reinterpret_cast<const char16_t*>(text.utf16());
  const char16_t* end = p + text.size();
  if (encoding == TTextEncoding::Windows1251) {
    for (; p < end; ++p) {
      const int byte = Encode1251(*p);
      if (byte < 0) return std::nullopt;
      bytes.push_back(static_cast<char>(byte));
    }
    return bytes;
  }
  while (p < end) {
    std::uint32_t c = *p++;
    if (c >= 0xD800 && c <= 0xDFFF) {
      // Only a high surrogate followed by a low one makes a character.
      if (c > 0xDBFF || p == end || *p < 0xDC00 || *p > 0xDFFF) return std::nullopt;
      c = 0x10000 + ((c - 0xD800) << 10) + (*p++ - 0xDC00);
    }
    if (c < 0x80) {
      bytes.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      bytes.push_back(static_cast<char>(0xC0 | (c >> 6)));
      bytes.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      bytes.push_back(static_cast<char>(0xE0 | (c >> 12)));
      bytes.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      bytes.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      bytes.push_back(static_cast<char>(0xF0 | (c >> 18)));
      bytes.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      bytes.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      bytes.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return bytes;
}
