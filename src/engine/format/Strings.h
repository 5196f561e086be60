#pragma once
// Text in SWF files: from SWF 6 on strings are UTF-8; before that they are in the author's
// 8-bit code page, which the file does not name.

#include <cstdint>
#include <string>
#include <string_view>

namespace yx::format {

bool isValidUtf8(std::string_view s);

// Appends one code point as UTF-8 (nothing for values past U+10FFFF).
void appendUtf8(std::string& out, uint32_t cp);

// The 8-bit code pages Windows gave programs by system locale ("language for non-Unicode
// programs"); SWF 5 and older movies, and loaded text when System.useCodepage is true, are in
// the author's one and were read by Flash Player with the user's one.
enum class CodePage : uint16_t {
    Gbk = 936, Big5 = 950, ShiftJis = 932, EucKr = 949, Thai = 874,
    CentralEurope = 1250, Cyrillic = 1251, Western = 1252, Greek = 1253, Turkish = 1254,
    Hebrew = 1255, Arabic = 1256, Baltic = 1257, Vietnamese = 1258,
};

// The code page of a POSIX locale name ("zh_CN.UTF-8", "pt_BR", "sr_RS@latin"). A name that
// says no language ("", "C", "POSIX") gives GBK: this player's public is Simplified Chinese.
CodePage codePageForLocale(std::string_view locale);

// The user's code page: set by setLegacyCodePage, else from LC_ALL, LC_CTYPE or LANG.
CodePage legacyCodePage();
void setLegacyCodePage(CodePage page);

// Bytes in `page` as UTF-8. A byte sequence the page does not define becomes U+FFFD (a lone
// byte of a single-byte page keeps its value as the code point, as Windows maps it).
std::string decodeCodePage(std::string_view raw, CodePage page);

// A string from a movie of `swfVersion` as UTF-8: SWF 6 on, UTF-8 (invalid sequences become
// U+FFFD); older movies, the legacy code page.
std::string decodeString(std::string_view raw, uint8_t swfVersion);

} // namespace yx::format
