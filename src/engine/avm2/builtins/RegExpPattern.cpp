// ECMAScript regular expression syntax read the ECMAScript way by PCRE2: the places where
// the same text means something else to PCRE2 are rewritten; the rest passes through.
#include <string>

#include "engine/avm2/builtins/RegExpObject.h"

namespace yx::avm2 {

namespace {

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool isOctal(char16_t c) { return c >= u'0' && c <= u'7'; }
bool isAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// \uHHHH: with PCRE2_ALT_BSUX the only hexadecimal escape PCRE2 reads for any code unit.
std::u16string hexChar(unsigned v) {
    static const char digits[] = "0123456789abcdef";
    std::u16string out = u"\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += char16_t(digits[(v >> shift) & 15]);
    return out;
}

// Capturing groups: "(" not followed by "?", or a named group "(?<name>" / "(?P<name>".
size_t countGroups(std::u16string_view p) {
    size_t n = 0;
    bool inClass = false;
    for (size_t i = 0; i < p.size(); ++i) {
        char16_t c = p[i];
        if (c == u'\\') {
            ++i;
        } else if (inClass) {
            if (c == u']') inClass = false;
        } else if (c == u'[') {
            inClass = true;
            if (i + 1 < p.size() && p[i + 1] == u'^') ++i;
            if (i + 1 < p.size() && p[i + 1] == u']') ++i;
        } else if (c == u'(') {
            if (i + 1 >= p.size() || p[i + 1] != u'?') ++n;
            else if (i + 2 < p.size()) {
                size_t k = i + 2;
                if (p[k] == u'P') ++k;
                if (k + 1 < p.size() && p[k] == u'<' && p[k + 1] != u'=' && p[k + 1] != u'!') ++n;
            }
        }
    }
    return n;
}

// A legacy octal escape (at most \377) starting at p[i]; advances i past its digits.
std::u16string octalEscape(std::u16string_view p, size_t& i) {
    unsigned v = 0;
    size_t start = i;
    while (i < p.size() && isOctal(p[i]) && i - start < 3 && v * 8 + (p[i] - u'0') <= 0377) v = v * 8 + (p[i++] - u'0');
    return hexChar(v);
}

} // namespace

std::u16string translatePattern(std::u16string_view p, bool dotall) {
    const size_t groups = countGroups(p);
    std::u16string out;
    out.reserve(p.size() + 8);
    bool inClass = false;
    for (size_t i = 0; i < p.size(); ++i) {
        char16_t c = p[i];
        if (c == u'\\') {
            if (i + 1 >= p.size()) {
                out += u"\\\\"; // a trailing backslash stands for itself
                break;
            }
            char16_t d = p[++i];
            if (isDigit(d) && d != u'0') {
                size_t j = i;
                unsigned num = 0;
                while (j < p.size() && isDigit(p[j]) && num < 100000) num = num * 10 + (p[j++] - u'0');
                if (!inClass && num <= groups) {
                    // \g{n} cannot be read as an octal escape, whatever follows.
                    out += u"\\g{" + std::u16string(p.substr(i, j - i)) + u"}";
                    i = j - 1;
                } else if (isOctal(d)) {
                    out += octalEscape(p, i);
                    --i;
                } else {
                    out += d; // \8 and \9 name no group: the digit itself
                }
            } else if (d == u'0') {
                out += octalEscape(p, i);
                --i;
            } else if (d == u'v') {
                out += hexChar(0x0B); // PCRE2's \v is a class of vertical spaces
            } else if (d == u'k' && !(i + 1 < p.size() && p[i + 1] == u'<')) {
                out += u'k';
            } else if (d == u'c' && !(i + 1 < p.size() && isAsciiLetter(p[i + 1]))) {
                out += u"\\\\c"; // not a control escape: a backslash and a "c"
            } else if (isAsciiLetter(d) && std::u16string_view(u"dDwWsSbBfnrtcuxk").find(d) == std::u16string_view::npos) {
                out += d; // an identity escape: the letter itself
            } else {
                out += u'\\';
                out += d;
            }
        } else if (inClass) {
            if (c == u']') inClass = false;
            // "[:" would open a POSIX class in PCRE2.
            if (c == u'[') out += u'\\';
            out += c;
        } else if (c == u'[') {
            inClass = true;
            out += c;
            if (i + 1 < p.size() && p[i + 1] == u'^') out += p[++i];
            // "[]" and "[^]" are complete classes here (PCRE2_ALLOW_EMPTY_CLASS keeps them so).
            if (i + 1 < p.size() && p[i + 1] == u']') {
                out += p[++i];
                inClass = false;
            }
        } else if (c == u'.' && !dotall) {
            out += u"[^\\n\\r\\u2028\\u2029]";
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace yx::avm2
