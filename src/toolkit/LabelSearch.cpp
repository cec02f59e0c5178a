#include "toolkit/LabelSearch.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// A case-insensitive QString comparison takes two characters for the same
// when their simple case foldings are equal. Every character of the basic
// plane whose folding is another one, by that folding, sorted: with the
// folding itself, all the characters that compare equal to a given one.
const std::vector<std::pair<char16_t, char16_t>>& FoldedToOriginal() {
  static const std::vector<std::pair<char16_t, char16_t>> table = [] {
    std::vector<std::pair<char16_t, char16_t>> pairs;
    for (char32_t c = 0; c < 0x10000; ++c) {
      if (c >= 0xD800 && c <= 0xDFFF) continue;
      const char32_t folded = QChar::toCaseFolded(c);
      if (folded != c && folded < 0x10000)
        pairs.emplace_back(static_cast<char16_t>(folded), static_cast<char16_t>(c));
    }
    std::sort(pairs.begin(), pairs.end());
    return pairs;
  }();
  return table;
}

// The characters that compare equal to c without regard to case, c among
// them; nothing when c's folding lies outside the basic plane.
std::vector<char16_t> CaseVariants(char16_t c) {
  std::vector<char16_t> variants;
  const char32_t folded = QChar::toCaseFolded(static_cast<char32_t>(c));
  if (folded >= 0x10000) return variants;
  if (QChar::toCaseFolded(folded) == folded) variants.push_back(static_cast<char16_t>(folded));
  const auto& table = FoldedToOriginal();
  const auto first = std::lower_bound(table.begin(), table.end(),
                                      std::make_pair(static_cast<char16_t>(folded), char16_t{0}));
  for (auto it = first; it != table.end() && it->first == folded; ++it)
    variants.push_back(it->second);
  return variants;
}

// What a label's bytes must begin with to match the typed text: at each of
// the text's first characters, the bytes of one of its case variants. Both
// encodings decode a character's own bytes to it, and nothing but those
// bytes (an invalid UTF-8 sequence becomes U+FFFD; a byte-order mark at the
// start of UTF-8 becomes nothing), so a label whose bytes do not begin so
// cannot match; one whose bytes do is decoded and compared as Qt compares,
// which settles every case the bytes leave open (the ellipsis of a long
// label, characters beyond the ones checked).
class TLabelPattern {
 public:
  TLabelPattern(const QString& text, TTextEncoding encoding) : m_text(text), m_encoding(encoding) {
    // Characters checked in the bytes; a longer text is decoded for the rest.
    constexpr qsizetype kCheckedChars = 32;
    // The typed text starts with characters of the basic plane in practice;
    // anything else (and an empty text) leaves each label to the decoder.
    if (text.isEmpty()) return;
    for (qsizetype i = 0; i < std::min(text.size(), kCheckedChars); ++i) {
      const char16_t c = text[i].unicode();
      if ((c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFD) return;
      std::vector<std::string> forms;
      for (const char16_t variant : CaseVariants(c)) {
        const std::optional<std::string> bytes = EncodeText(QString(QChar(variant)), encoding);
        if (bytes) forms.push_back(*bytes);
      }
      if (forms.empty()) {
        // Without the characters checked, nothing else is decided by bytes.
        if (CaseVariants(c).empty()) return;
        m_positions.clear();
        m_nothing = true;  // no byte spells the character: no label has it
        return;
      }
      m_positions.push_back(std::move(forms));
    }
    for (const std::string& form : m_positions.front())
      m_first[static_cast<unsigned char>(form.front())] = true;
    m_byBytes = true;
  }

  bool MatchesNothing() const noexcept { return m_nothing; }

  bool Matches(const TTreeNode* node) const {
    if (m_byBytes) {
      // Most rows are told apart by the first byte, which the node holds.
      const unsigned char first = node->FirstByte();
      const bool mark = first == 0xEF && m_encoding == TTextEncoding::Utf8;
      if (!m_first[first] && !mark) return false;
      std::string_view head = node->Text();
      // The UTF-8 decoder drops a byte-order mark at the very start.
      if (mark && head.starts_with("\xEF\xBB\xBF")) head.remove_prefix(3);
      if (head.empty() || !m_first[static_cast<unsigned char>(head.front())]) return false;
      if (!BeginsWithForms(head)) return false;
    }
    return DecodeLabel(node->Text(), m_encoding).startsWith(m_text, Qt::CaseInsensitive);
  }

 private:
  bool BeginsWithForms(std::string_view bytes) const noexcept {
    std::size_t at = 0;
    for (const std::vector<std::string>& forms : m_positions) {
      // UTF-8 and Windows-1251 are prefix codes: one form at most fits.
      const auto fits = std::find_if(forms.begin(), forms.end(), [&](const std::string& form) {
        return bytes.substr(at).starts_with(form);
      });
      if (fits == forms.end()) return false;
      at += fits->size();
    }
    return true;
  }

  QString m_text;
  TTextEncoding m_encoding;
  bool m_byBytes = false;  // labels are sifted by their bytes first
  bool m_nothing = false;
  std::vector<std::vector<std::string>> m_positions;  // the forms of each checked character
  std::array<bool, 256> m_first{};                    // the first bytes of m_positions[0]
};

}  // namespace

TTreeNode* FindLabel(const TTreeNodes& nodes, TTreeNode* from, const QString& text,
                     TTextEncoding encoding) {
  if (from == nullptr) return nullptr;
  const TLabelPattern pattern(text, encoding);
  if (pattern.MatchesNothing()) return nullptr;
  return nodes.FindVisible(from, [&](const TTreeNode* node) { return pattern.Matches(node); });
}
