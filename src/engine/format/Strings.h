#pragma once
// Text in SWF files: from SWF 6 on strings are UTF-8; before that they are in the author's
// 8-bit locale, which the file does not name.

#include <cstdint>
#include <string>
#include <string_view>

namespace yx::format {

bool isValidUtf8(std::string_view s);

// Appends one code point as UTF-8 (nothing for values past U+10FFFF).
void appendUtf8(std::string& out, uint32_t cp);

// The string as UTF-8. Older movies: kept when it already is valid UTF-8, otherwise read as
// GBK (the locale most of this player's older movies were made in) and, failing that, as
// Windows-1252. Invalid sequences in SWF 6+ strings become U+FFFD.
std::string decodeString(std::string_view raw, uint8_t swfVersion);

} // namespace yx::format
