#include "engine/avm1/Convert.h"

#include "engine/format/Strings.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace yx::avm1 {

std::string numberToString(double d) {
    if (std::isnan(d)) return "NaN";
    if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
    if (d == 0) return "0";
    // Round to 15 significant digits first; the exponent is that of the rounded value.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", d);
    // buf: [-]d.dddddddddddddde[+-]xx
    const char* p = buf;
    bool neg = false;
    if (*p == '-') {
        neg = true;
        ++p;
    }
    std::string digits;
    while (*p && *p != 'e') {
        if (*p != '.') digits.push_back(*p);
        ++p;
    }
    int exp = std::atoi(p + 1);
    // Rounding up at the very top of the range would overflow; the player keeps the
    // value below it (Number.MAX_VALUE prints as 1.79769313486231e+308).
    if (exp == 308) {
        std::string check = digits.substr(0, 1) + "." + digits.substr(1) + "e308";
        if (std::isinf(std::strtod(check.c_str(), nullptr))) {
            std::snprintf(buf, sizeof buf, "%.15e", d);
            digits.clear();
            for (const char* q = buf + (neg ? 1 : 0); *q && *q != 'e'; ++q)
                if (*q != '.') digits.push_back(*q);
            digits.pop_back();
        }
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    std::string out = neg ? "-" : "";
    if (exp >= 15 || exp < -5) {
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out.append(digits, 1, std::string::npos);
        }
        out += 'e';
        out += exp >= 0 ? '+' : '-';
        out += std::to_string(exp >= 0 ? exp : -exp);
    } else if (exp >= 0) {
        if (static_cast<int>(digits.size()) <= exp + 1) {
            out += digits;
            out.append(exp + 1 - digits.size(), '0');
        } else {
            out.append(digits, 0, exp + 1);
            out += '.';
            out.append(digits, exp + 1, std::string::npos);
        }
    } else {
        out += "0.";
        out.append(-exp - 1, '0');
        out += digits;
    }
    return out;
}

std::string numberToRadix(double d, int radix) {
    // The player converts with a plain machine cast (NaN and out-of-range values
    // become INT_MIN) and keeps negative remainders, so INT_MIN prints oddly.
    int32_t v = (std::isnan(d) || d >= 2147483648.0 || d < -2147483648.0)
                    ? INT32_MIN
                    : static_cast<int32_t>(d);
    std::string digits;
    const bool neg = v < 0;
    if (neg) v = static_cast<int32_t>(0u - static_cast<uint32_t>(v));
    do {
        int dgt = v % radix;
        v /= radix;
        digits.push_back(static_cast<char>(dgt < 10 ? '0' + dgt : 'a' + dgt - 10));
    } while (v != 0);
    if (neg) digits.push_back('-');
    return std::string(digits.rbegin(), digits.rend());
}

int32_t doubleToInt32(double d) {
    if (!std::isfinite(d)) return 0;
    double t = std::trunc(d);
    double m = std::fmod(t, 4294967296.0);
    if (m < 0) m += 4294967296.0;
    uint32_t u = static_cast<uint32_t>(m);
    return static_cast<int32_t>(u);
}

int clampToInt(double d) {
    if (std::isnan(d)) return 0;
    if (d >= 2147483647.0) return 2147483647;
    if (d <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(d);
}

static bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

static int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

// Decimal literal with optional fraction and exponent; returns chars used (0 = none).
static size_t scanDecimal(std::string_view s, double& out) {
    size_t i = 0;
    bool digits = false;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        ++i;
        digits = true;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            ++i;
            digits = true;
        }
    }
    if (!digits) return 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        if (j < s.size() && s[j] >= '0' && s[j] <= '9') {
            while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
            i = j;
        }
    }
    std::string tmp(s.substr(0, i));
    out = std::strtod(tmp.c_str(), nullptr);
    return i;
}

double stringToNumber(std::string_view s, int swfVersion) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // SWF 4 reads what it can as a number and takes anything else as 0.
    if (swfVersion < 5) {
        size_t i = 0;
        while (i < s.size() && isSpace(s[i])) ++i;
        bool neg = false;
        if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
        double v = 0;
        size_t n = scanDecimal(s.substr(i), v);
        if (n == 0) return 0;
        return neg ? -v : v;
    }
    size_t i = 0;
    while (i < s.size() && isSpace(s[i])) ++i;
    if (i == s.size()) return nan;
    std::string_view rest = s.substr(i);
    // From SWF 6, "0x1F" and "017" (optionally signed, not after leading space) are
    // hexadecimal and octal, kept to 32 bits as the player's integer reader does.
    if (swfVersion >= 6 && i == 0) {
        size_t j = 0;
        bool neg = false;
        if (j < rest.size() && (rest[j] == '-' || rest[j] == '+')) neg = rest[j++] == '-';
        int radix = 0;
        if (j + 1 < rest.size() && rest[j] == '0' && (rest[j + 1] == 'x' || rest[j + 1] == 'X')) {
            radix = 16;
            j += 2;
            if (j == rest.size()) return nan;
        } else if (j + 1 < rest.size() && rest[j] == '0') {
            radix = 8;
            for (size_t k = j + 1; k < rest.size(); ++k)
                if (rest[k] < '0' || rest[k] > '7') radix = 0;
            if (radix) j += 1;
        }
        if (radix) {
            uint32_t v = 0;
            for (; j < rest.size(); ++j) {
                int dv = digitValue(rest[j]);
                if (dv >= radix) return nan;
                v = v * static_cast<uint32_t>(radix) + static_cast<uint32_t>(dv);
            }
            double d = static_cast<int32_t>(v);
            return neg ? -d : d;
        }
    }
    bool neg = false;
    size_t j = 0;
    if (rest[0] == '-' || rest[0] == '+') {
        neg = rest[0] == '-';
        j = 1;
    }
    double v = 0;
    size_t n = scanDecimal(rest.substr(j), v);
    if (n == 0) return nan;
    j += n;
    if (j != rest.size()) return nan;
    return neg ? -v : v;
}

double parseIntString(std::string_view s, int radix, bool radixGiven, int swfVersion) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    if (radixGiven && (radix < 2 || radix > 36)) return nan;
    size_t i = 0;
    bool neg = false;
    auto isX = [](char c) { return c == 'x' || c == 'X'; };
    if (s.size() >= 2 && s[0] == '0' && isX(s[1])) {
        // "0x" prefix at the very start: skipped whatever the radix.
        i = 2;
        if (!radixGiven) radix = 16;
        while (i < s.size() && isSpace(s[i])) ++i;
        if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
    } else if (s.size() >= 3 && (s[0] == '-' || s[0] == '+') && s[1] == '0' && isX(s[2])) {
        // A sign before "0x": the player drops sign and zero and reads on from the x.
        i = 2;
        if (!radixGiven) radix = 10;
    } else {
        while (i < s.size() && isSpace(s[i])) ++i;
        const bool spaced = i > 0;
        if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
        if (!radixGiven) {
            radix = 10;
            // Octal when the text (with no leading space) is a zero and octal digits only.
            if (!spaced && i + 1 < s.size() && s[i] == '0') {
                bool octal = true;
                for (size_t k = i + 1; k < s.size(); ++k)
                    if (s[k] < '0' || s[k] > '7') octal = false;
                if (octal) radix = 8;
            }
        }
    }
    double v = 0;
    bool any = false;
    for (; i < s.size(); ++i) {
        int dv = digitValue(s[i]);
        if (dv >= radix) break;
        v = v * radix + dv;
        any = true;
    }
    if (!any) return nan;
    (void)swfVersion;
    return neg ? -v : v;
}

double parseFloatString(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && isSpace(s[i])) ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
    if (s.substr(i, 8) == "Infinity") return neg ? -INFINITY : INFINITY;
    double v = 0;
    if (scanDecimal(s.substr(i), v) == 0) return std::numeric_limits<double>::quiet_NaN();
    return neg ? -v : v;
}

bool isArrayIndex(std::string_view s, uint32_t& index) {
    if (s.empty() || s.size() > 10) return false;
    if (s.size() > 1 && s[0] == '0') return false;
    uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v >= 4294967295ull) return false;
    index = static_cast<uint32_t>(v);
    return true;
}

bool arrayElementIndex(std::string_view s, int32_t& index) {
    size_t i = 0;
    bool neg = false;
    if (!s.empty() && s[0] == '-') {
        neg = true;
        i = 1;
    }
    if (i >= s.size()) return false;
    uint32_t v = 0; // wraps like the player's own digit loop
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10u + static_cast<uint32_t>(s[i] - '0');
    }
    index = static_cast<int32_t>(neg ? 0u - v : v);
    return true;
}

std::string indexToString(uint32_t i) { return std::to_string(i); }

bool isAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

std::u16string toUtf16(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        unsigned char c = s[i];
        uint32_t cp;
        int n;
        if (c < 0x80) {
            cp = c;
            n = 1;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            n = 2;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            n = 3;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            n = 4;
        } else {
            out.push_back(c); // stray byte: keep it as Latin-1
            ++i;
            continue;
        }
        if (i + n > s.size()) {
            out.push_back(c);
            ++i;
            continue;
        }
        bool ok = true;
        for (int k = 1; k < n; ++k) {
            unsigned char cc = s[i + k];
            if ((cc & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) {
            out.push_back(c);
            ++i;
            continue;
        }
        i += n;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}


std::string movieText(std::string raw, int swfVersion) {
    return swfVersion < 6 ? format::decodeString(raw, uint8_t(swfVersion)) : raw;
}

std::string toUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        uint32_t c = s[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD; // a lone surrogate cannot be written out
        }
        format::appendUtf8(out, c);
    }
    return out;
}

size_t utf16Length(std::string_view s) { return isAscii(s) ? s.size() : toUtf16(s).size(); }

char16_t foldUnit(char16_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? static_cast<char16_t>(c + 32) : c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
    if (c >= 0x100 && c <= 0x17F) {
        // Mostly upper/lower pairs on even/odd code points.
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
            return (c & 1) ? static_cast<char16_t>(c + 1) : c;
        if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        return (c & 1) ? c : static_cast<char16_t>(c + 1);
    }
    // The digraphs DŽ/Dž/dž, LJ/Lj/lj, NJ/Nj/nj and DZ/Dz/dz: capital and title case fold to small.
    if (c >= 0x1C4 && c <= 0x1CC) return static_cast<char16_t>(0x1C6 + (c - 0x1C4) / 3 * 3);
    if (c >= 0x1F1 && c <= 0x1F3) return 0x1F3;
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return static_cast<char16_t>(c + 32);
    if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 80);
    if (c >= 0x410 && c <= 0x42F) return static_cast<char16_t>(c + 32);
    if (c >= 0x460 && c <= 0x4FF && c != 0x482 && !(c >= 0x483 && c <= 0x489))
        return (c & 1) ? c : static_cast<char16_t>(c + 1);
    if (c >= 0xFF21 && c <= 0xFF3A) return static_cast<char16_t>(c + 32);
    return c;
}

static std::u32string codePoints(std::string_view s) {
    std::u16string u = toUtf16(s);
    std::u32string out;
    out.reserve(u.size());
    for (size_t i = 0; i < u.size(); ++i) {
        char32_t c = u[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < u.size() && u[i + 1] >= 0xDC00 && u[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (u[i + 1] - 0xDC00);
            ++i;
        }
        out.push_back(c);
    }
    return out;
}

int compareByCodePoint(std::string_view a, std::string_view b) {
    if (isAscii(a) && isAscii(b)) {
        int r = a.compare(b);
        return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
    std::u32string x = codePoints(a), y = codePoints(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

std::string codeUnitToUtf8(uint32_t cu) {
    std::string out;
    format::appendUtf8(out, cu >= 0xD800 && cu < 0xE000 ? 0xFFFD : cu);
    return out;
}

} // namespace yx::avm1
