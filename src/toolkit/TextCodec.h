// Node texts are bytes; the view shows them decoded with the document's
// encoding and encodes edits back with it.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>

enum class TTextEncoding { Utf8, Windows1251 };

bool IsValidUtf8(std::string_view bytes) noexcept;

// UTF-8 for data that is valid UTF-8 as a whole, otherwise Windows-1251.
TTextEncoding DetectEncoding(std::string_view bytes) noexcept;

QString DecodeText(std::string_view bytes, TTextEncoding encoding);

// The bytes of text in encoding, or nothing when a character of text has no
// byte in it (never dropped or replaced silently).
std::optional<std::string> EncodeText(const QString& text, TTextEncoding encoding);
