/*
 * Converts raw string bytes from a movie to UTF-8. From version 6 on the bytes are taken as UTF-8,
 * and each byte that does not start a valid sequence becomes U+FFFD. Older movies are decoded
 * through iconv from a legacy Windows code page. That page is either the one given to
 * setLegacyCodePage or one derived from the locale environment variables. The chosen page is a
 * single process-wide value held in chosenPage(), so setting it before decoding overrides the
 * environment for all later calls.
 */
#include "engine/format/Strings.h"

#include <iconv.h>

#include <cerrno>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <vector>

namespace yx::format {

namespace {

// Returns the byte length of a valid UTF-8 sequence starting at i, or 0 for a stray continuation
// byte, a lead byte of 0xF8 and above, a cut-off or malformed tail, an overlong form, a surrogate,
// or anything above U+10FFFF. For example, C3 A9 gives cp = 3 << 6 | 0x29 = 0xE9, which is at
// least 0x80, so the length is 2; C0 80 gives 0, which is below 0x80 and is rejected.
size_t utf8SequenceLength(std::string_view s, size_t i) {
    auto b = [&](size_t k) { return uint8_t(s[k]); };
    uint8_t c = b(i);
    if (c < 0x80) return 1;
    size_t n;
    uint32_t cp;
    if ((c & 0xE0) == 0xC0) n = 2, cp = c & 0x1F;
    else if ((c & 0xF0) == 0xE0) n = 3, cp = c & 0x0F;
    else if ((c & 0xF8) == 0xF0) n = 4, cp = c & 0x07;
    else return 0;
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        cp = cp << 6 | (b(i + k) & 0x3F);
    }
    static constexpr uint32_t minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < minimum[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}


bool isAscii(std::string_view s) {
    for (char c : s)
        if (uint8_t(c) >= 0x80) return false;
    return true;
}

// These are the converter names given to iconv_open. A value outside the switch falls back to
// CP1252.
const char* iconvName(CodePage page) {
    switch (page) {
    case CodePage::Gbk: return "CP936";
    case CodePage::Big5: return "CP950";
    case CodePage::ShiftJis: return "CP932";
    case CodePage::EucKr: return "CP949";
    case CodePage::Thai: return "CP874";
    case CodePage::CentralEurope: return "CP1250";
    case CodePage::Cyrillic: return "CP1251";
    case CodePage::Western: return "CP1252";
    case CodePage::Greek: return "CP1253";
    case CodePage::Turkish: return "CP1254";
    case CodePage::Hebrew: return "CP1255";
    case CodePage::Arabic: return "CP1256";
    case CodePage::Baltic: return "CP1257";
    case CodePage::Vietnamese: return "CP1258";
    }
    return "CP1252";
}

// In these pages a single undecodable byte is half a character, so decodeCodePage writes U+FFFD
// for it instead of its Latin-1 value.
bool doubleByte(CodePage page) {
    return page == CodePage::Gbk || page == CodePage::Big5 || page == CodePage::ShiftJis ||
           page == CodePage::EucKr;
}

// Language (and region, for Chinese) to the code page Windows used for them.
CodePage pageForLanguage(std::string_view lang, std::string_view region,
                         std::string_view modifier) {
    auto in = [&](std::initializer_list<std::string_view> list) {
        for (auto l : list)
            if (l == lang) return true;
        return false;
    };
    // Chinese takes Big5 for Taiwan, Hong Kong and Macau, and GBK for any other region, including
    // none.
    if (lang == "zh")
        return region == "TW" || region == "HK" || region == "MO" ? CodePage::Big5
                                                                   : CodePage::Gbk;
    if (lang == "ja") return CodePage::ShiftJis;
    if (lang == "ko") return CodePage::EucKr;
    if (lang == "th") return CodePage::Thai;
    if (lang == "vi") return CodePage::Vietnamese;
    // Serbian, Uzbek and Azerbaijani pick their page from the @ modifier and default to Cyrillic,
    // Turkish and Turkish respectively.
    if (lang == "sr") return modifier == "latin" ? CodePage::CentralEurope : CodePage::Cyrillic;
    if (lang == "uz" || lang == "az")
        return modifier == "cyrillic" ? CodePage::Cyrillic : CodePage::Turkish;
    if (in({"cs", "hu", "pl", "ro", "sk", "sl", "hr", "bs", "sq", "hsb", "dsb"}))
        return CodePage::CentralEurope;
    if (in({"ru", "uk", "be", "bg", "mk", "kk", "ky", "tt", "mn", "ba", "tg", "sah"}))
        return CodePage::Cyrillic;
    if (lang == "el") return CodePage::Greek;
    if (lang == "tr") return CodePage::Turkish;
    if (lang == "he" || lang == "iw" || lang == "yi") return CodePage::Hebrew;
    if (in({"ar", "fa", "ur", "ps", "ug", "sd"})) return CodePage::Arabic;
    if (in({"et", "lt", "lv"})) return CodePage::Baltic;
    return CodePage::Western;
}

// This is process-wide state shared by setLegacyCodePage and legacyCodePage, and it stays empty
// until a page is set.
std::optional<CodePage>& chosenPage() {
    static std::optional<CodePage> page;
    return page;
}

} // namespace

bool isValidUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        size_t n = utf8SequenceLength(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

CodePage codePageForLocale(std::string_view locale) {
    // language[_REGION][.charset][@modifier]
    std::string_view modifier;
    if (size_t at = locale.find('@'); at != std::string_view::npos) {
        modifier = locale.substr(at + 1);
        locale = locale.substr(0, at);
    }
    if (size_t dot = locale.find('.'); dot != std::string_view::npos)
        locale = locale.substr(0, dot);
    std::string_view region;
    // Both '_' and '-' separate the region. For example, "zh-hk.UTF-8" gives the language "zh" and
    // the region "HK", which maps to Big5.
    if (size_t sep = locale.find_first_of("_-"); sep != std::string_view::npos) {
        region = locale.substr(sep + 1);
        locale = locale.substr(0, sep);
    }
    std::string lang;
    for (char c : locale) lang += char(c >= 'A' && c <= 'Z' ? c + 32 : c);
    // An empty, "C" or "POSIX" locale gives GBK.
    if (lang.empty() || lang == "c" || lang == "posix") return CodePage::Gbk;
    std::string reg;
    for (char c : region) reg += char(c >= 'a' && c <= 'z' ? c - 32 : c);
    return pageForLanguage(lang, reg, modifier);
}

CodePage legacyCodePage() {
    if (chosenPage()) return *chosenPage();
    // The first non-empty variable wins. The environment is read again on each call unless a page
    // has been set.
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* v = std::getenv(name);
        if (v && *v) return codePageForLocale(v);
    }
    return codePageForLocale("");
}

void setLegacyCodePage(CodePage page) { chosenPage() = page; }

std::string decodeCodePage(std::string_view raw, CodePage page) {
    // ASCII text is the same in every page and in UTF-8, so it skips iconv.
    if (isAscii(raw)) return std::string(raw);
    std::string out;
    out.reserve(raw.size() * 2);
    iconv_t cd = iconv_open("UTF-8", iconvName(page));
    if (cd == iconv_t(-1)) { // no converter: Latin-1 keeps the text readable
        for (char c : raw) appendUtf8(out, uint8_t(c));
        return out;
    }
    char* in = const_cast<char*>(raw.data());
    size_t inLeft = raw.size();
    // Four bytes out per byte in, plus slack, usually lets a single iconv call convert everything.
    // A smaller buffer only costs extra rounds through E2BIG.
    std::vector<char> buf(raw.size() * 4 + 8);
    while (inLeft > 0) {
        char* o = buf.data();
        size_t outLeft = buf.size();
        // Whatever was converted before a stop is appended first, so no output is lost whichever
        // way the call ends.
        const size_t rc = iconv(cd, &in, &inLeft, &o, &outLeft);
        out.append(buf.data(), size_t(o - buf.data()));
        if (rc != size_t(-1)) break;
        // E2BIG only means the buffer filled up, so the loop continues with a fresh buffer from
        // where the input stopped.
        if (errno == E2BIG) continue;
        // An undefined byte or a cut-off double-byte sequence: skip one byte.
        const uint8_t bad = uint8_t(*in);
        // For single-byte pages the bad byte is kept as the Latin-1 code point of the same value.
        appendUtf8(out, doubleByte(page) ? 0xFFFD : bad);
        ++in;
        --inLeft;
        // Resets the converter's shift state so that the skipped byte does not corrupt the next
        // sequence.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    // Pages with combining marks (Hebrew, Vietnamese) hold the last character back until
    // told the text has ended.
    char* o = buf.data();
    size_t outLeft = buf.size();
    iconv(cd, nullptr, nullptr, &o, &outLeft);
    out.append(buf.data(), size_t(o - buf.data()));
    iconv_close(cd);
    return out;
}

std::string decodeString(std::string_view raw, uint8_t swfVersion) {
    if (swfVersion < 6) return decodeCodePage(raw, legacyCodePage());
    // Valid text is returned as is. Otherwise each byte that starts no valid sequence becomes one
    // U+FFFD and scanning resumes at the next byte, so "A", FF, "B" becomes "A", U+FFFD, "B".
    if (isValidUtf8(raw)) return std::string(raw);
    std::string out;
    for (size_t i = 0; i < raw.size();) {
        size_t n = utf8SequenceLength(raw, i);
        if (n == 0) {
            appendUtf8(out, 0xFFFD);
            ++i;
        } else {
            out.append(raw.substr(i, n));
            i += n;
        }
    }
    return out;
}

void appendUtf8(std::string& out, uint32_t cp) {
    // Encodes one code point in one to four bytes; 0xE9 becomes C3 A9. Values of 0x110000 and
    // above append nothing.
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | cp >> 6);
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | cp >> 12);
        out += char(0x80 | (cp >> 6 & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x110000) {
        out += char(0xF0 | cp >> 18);
        out += char(0x80 | (cp >> 12 & 0x3F));
        out += char(0x80 | (cp >> 6 & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

} // namespace yx::format
