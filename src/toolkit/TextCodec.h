// Node texts are bytes; the view shows them decoded with the document's
// encoding and encodes edits back with it.
#pragma once

#include <QString>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

enum class TTextEncoding { Utf8, Windows1251 };

bool IsValidUtf8(std::string_view bytes) noexcept;

// UTF-8 for data that is valid UTF-8 as a whole, otherwise Windows-1251.
TTextEncoding DetectEncoding(std::string_view bytes) noexcept;

// The encoding of a whole file's bytes: DetectEncoding of its text, which
// ends at the first NUL. One pass over the text, on the calling thread.
TTextEncoding DetectFileEncoding(std::string_view bytes) noexcept;

QString DecodeText(std::string_view bytes, TTextEncoding encoding);

// The most characters of a label that are shown or measured: more than any
// screen can show on one line, few enough that a text layout of them is
// quick however long the node's text is.
inline constexpr qsizetype kShownLabelChars = 4096;

// A node's label as the views show it: DecodeText of its start, at most
// kShownLabelChars characters (never half a character), followed by an
// ellipsis when the text goes on. Costs time in proportion to what is shown,
// not to the text's length.
QString DecodeLabel(std::string_view bytes, TTextEncoding encoding);

// The bytes of text in encoding, or nothing when a character of text has no
// byte in it (never dropped or replaced silently).
std::optional<std::string> EncodeText(const QString& text, TTextEncoding encoding);
