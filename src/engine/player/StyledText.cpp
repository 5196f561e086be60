#include "engine/player/StyledText.h"

#include "engine/format/Strings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace yx::player {

std::u16string toUtf16(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        uint32_t cp = c;
        size_t n = 1;
        if (c >= 0xF0) {
            n = 4;
            cp = c & 0x07;
        } else if (c >= 0xE0) {
            n = 3;
            cp = c & 0x0F;
        } else if (c >= 0xC0) {
            n = 2;
            cp = c & 0x1F;
        }
        if (n > 1 && i + n > s.size()) n = 1, cp = c;
        for (size_t k = 1; k < n; ++k) cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        i += n;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += char16_t(0xD800 + (cp >> 10));
            out += char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            out += char16_t(cp);
        }
    }
    return out;
}

std::string toUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        uint32_t cp = s[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[++i] - 0xDC00);
        format::appendUtf8(out, cp);
    }
    return out;
}

std::string htmlNumber(double v) {
    if (std::isnan(v)) return "NaN";
    if (v == std::floor(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

// ---- editing ---------------------------------------------------------------------------

void StyledText::merge() {
    std::vector<TextSpan> out;
    for (auto& s : spans_) {
        if (s.length == 0) continue;
        if (!out.empty() && out.back().format == s.format) out.back().length += s.length;
        else out.push_back(std::move(s));
    }
    spans_ = std::move(out);
}

void StyledText::setPlain(std::u16string s, const TextFormat& format) {
    text_ = std::move(s);
    spans_.clear();
    if (!text_.empty()) spans_.push_back({text_.size(), format});
}

void StyledText::replace(size_t begin, size_t end, std::u16string_view s, const TextFormat& format) {
    end = std::min(end, text_.size());
    begin = std::min(begin, end);
    std::vector<TextSpan> out;
    size_t pos = 0;
    bool inserted = false;
    auto insert = [&] {
        if (!inserted && !s.empty()) out.push_back({s.size(), format});
        inserted = true;
    };
    for (const auto& sp : spans_) {
        const size_t a = pos, b = pos + sp.length;
        pos = b;
        if (b <= begin) {
            out.push_back(sp);
            continue;
        }
        if (a < begin) out.push_back({begin - a, sp.format});
        if (a <= begin || a < end) insert();
        if (b > end) out.push_back({b - std::max(a, end), sp.format});
    }
    insert();
    text_.replace(begin, end - begin, s);
    spans_ = std::move(out);
    merge();
}

void StyledText::applyFormat(size_t begin, size_t end, const TextFormat& format) {
    end = std::min(end, text_.size());
    if (begin >= end) return;
    std::vector<TextSpan> out;
    size_t pos = 0;
    for (const auto& sp : spans_) {
        const size_t a = pos, b = pos + sp.length;
        pos = b;
        if (b <= begin || a >= end) {
            out.push_back(sp);
            continue;
        }
        if (a < begin) out.push_back({begin - a, sp.format});
        TextSpan mid{std::min(b, end) - std::max(a, begin), sp.format};
        mid.format.apply(format);
        out.push_back(std::move(mid));
        if (b > end) out.push_back({b - end, sp.format});
    }
    spans_ = std::move(out);
    merge();
}

TextFormat StyledText::formatAt(size_t i, const TextFormat& fallback) const {
    if (spans_.empty()) return fallback;
    size_t pos = 0;
    for (const auto& sp : spans_) {
        pos += sp.length;
        if (i < pos) return sp.format;
    }
    return spans_.back().format;
}

TextFormat StyledText::formatOver(size_t begin, size_t end) const {
    std::optional<TextFormat> out;
    size_t pos = 0;
    for (const auto& sp : spans_) {
        const size_t a = pos, b = pos + sp.length;
        pos = b;
        if (b <= begin || a >= end) continue;
        if (!out) out = sp.format;
        else out->intersect(sp.format);
    }
    return out.value_or(TextFormat{});
}

// ---- writing htmlText ------------------------------------------------------------------

namespace {

void escapeInto(std::string& out, std::u16string_view s) {
    for (char16_t c : s) {
        switch (c) {
        case u'<': out += "&lt;"; break;
        case u'>': out += "&gt;"; break;
        case u'&': out += "&amp;"; break;
        case u'"': out += "&quot;"; break;
        default: out += toUtf8(std::u16string_view(&c, 1));
        }
    }
}

std::string colorHex(uint32_t c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%06X", c & 0xFFFFFF);
    return buf;
}

const char* alignName(TextAlign a) {
    switch (a) {
    case TextAlign::Right: return "RIGHT";
    case TextAlign::Center: return "CENTER";
    case TextAlign::Justify: return "JUSTIFY";
    default: return "LEFT";
    }
}

// The FONT attributes of `f` that differ from `base` (all of them when base is null).
std::string fontAttrs(const TextFormat& f, const TextFormat* base) {
    std::string a;
    auto differs = [&](auto member) { return !base || f.*member != base->*member; };
    if (differs(&TextFormat::font)) a += " FACE=\"" + f.font.value_or("") + "\"";
    if (differs(&TextFormat::size)) a += " SIZE=\"" + htmlNumber(f.size.value_or(12)) + "\"";
    if (differs(&TextFormat::color)) a += " COLOR=\"" + colorHex(f.color.value_or(0)) + "\"";
    if (differs(&TextFormat::letterSpacing))
        a += " LETTERSPACING=\"" + htmlNumber(f.letterSpacing.value_or(0)) + "\"";
    if (differs(&TextFormat::kerning))
        a += std::string(" KERNING=\"") + (f.kerning.value_or(false) ? "1" : "0") + "\"";
    return a;
}

bool sameFont(const TextFormat& a, const TextFormat& b) {
    return a.font == b.font && a.size == b.size && a.color == b.color &&
           a.letterSpacing == b.letterSpacing && a.kerning == b.kerning;
}

void writeRun(std::string& out, std::u16string_view s, const TextFormat& f) {
    const bool link = f.url && !f.url->empty();
    if (link) out += "<A HREF=\"" + *f.url + "\" TARGET=\"" + f.target.value_or("") + "\">";
    if (f.bold.value_or(false)) out += "<B>";
    if (f.italic.value_or(false)) out += "<I>";
    if (f.underline.value_or(false)) out += "<U>";
    escapeInto(out, s);
    if (f.underline.value_or(false)) out += "</U>";
    if (f.italic.value_or(false)) out += "</I>";
    if (f.bold.value_or(false)) out += "</B>";
    if (link) out += "</A>";
}

} // namespace

std::string StyledText::html() const {
    std::string out;
    // Spans cut at paragraph ends; the \r itself is not written.
    struct Piece {
        size_t start, length;
        const TextFormat* format;
    };
    std::vector<Piece> pieces;
    size_t pos = 0;
    for (const auto& sp : spans_) {
        pieces.push_back({pos, sp.length, &sp.format});
        pos += sp.length;
    }
    size_t piece = 0, start = 0;
    while (start < text_.size()) {
        size_t end = text_.find(u'\r', start);
        const bool closed = end != std::u16string::npos;
        if (!closed) end = text_.size();
        while (piece < pieces.size() && pieces[piece].start + pieces[piece].length <= start) ++piece;
        const TextFormat& pf = piece < pieces.size() ? *pieces[piece].format : TextFormat{};

        std::string tf;
        if (pf.leftMargin.value_or(0)) tf += " LEFTMARGIN=\"" + htmlNumber(*pf.leftMargin) + "\"";
        if (pf.rightMargin.value_or(0)) tf += " RIGHTMARGIN=\"" + htmlNumber(*pf.rightMargin) + "\"";
        if (pf.indent.value_or(0)) tf += " INDENT=\"" + htmlNumber(*pf.indent) + "\"";
        if (pf.blockIndent.value_or(0)) tf += " BLOCKINDENT=\"" + htmlNumber(*pf.blockIndent) + "\"";
        if (pf.leading.value_or(0)) tf += " LEADING=\"" + htmlNumber(*pf.leading) + "\"";
        if (pf.tabStops && !pf.tabStops->empty()) {
            tf += " TABSTOPS=\"";
            for (size_t i = 0; i < pf.tabStops->size(); ++i)
                tf += (i ? "," : "") + htmlNumber((*pf.tabStops)[i]);
            tf += "\"";
        }
        if (!tf.empty()) out += "<TEXTFORMAT" + tf + ">";
        const bool bullet = pf.bullet.value_or(false);
        out += bullet ? "<LI>" : std::string("<P ALIGN=\"") + alignName(pf.align.value_or(TextAlign::Left)) + "\">";
        out += "<FONT" + fontAttrs(pf, nullptr) + ">";

        // Nested FONT tags for runs whose font differs; a run matching an open level goes back
        // to it.
        std::vector<TextFormat> stack{pf};
        for (size_t k = piece; k < pieces.size() && pieces[k].start < end; ++k) {
            const size_t a = std::max(pieces[k].start, start);
            const size_t b = std::min(pieces[k].start + pieces[k].length, end);
            if (a >= b) continue;
            const TextFormat& f = *pieces[k].format;
            if (!sameFont(stack.back(), f)) {
                size_t match = stack.size();
                for (size_t d = 0; d < stack.size(); ++d)
                    if (sameFont(stack[d], f)) {
                        match = d;
                        break;
                    }
                if (match < stack.size()) {
                    while (stack.size() > match + 1) {
                        out += "</FONT>";
                        stack.pop_back();
                    }
                } else {
                    out += "<FONT" + fontAttrs(f, &stack.back()) + ">";
                    stack.push_back(f);
                }
            }
            writeRun(out, std::u16string_view(text_).substr(a, b - a), f);
        }
        for (size_t d = 0; d < stack.size(); ++d) out += "</FONT>";
        out += bullet ? "</LI>" : "</P>";
        if (!tf.empty()) out += "</TEXTFORMAT>";
        start = end + (closed ? 1 : 0);
    }
    return out;
}

// ---- reading htmlText ------------------------------------------------------------------

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

struct Tag {
    std::string name; // lower case, "/p" for a closing tag
    std::vector<std::pair<std::string, std::string>> attrs;
    std::string attr(std::string_view key) const {
        for (const auto& [k, v] : attrs)
            if (k == key) return v;
        return {};
    }
    bool has(std::string_view key) const {
        for (const auto& [k, v] : attrs)
            if (k == key) return true;
        return false;
    }
};

Tag parseTag(std::string_view t) {
    Tag tag;
    size_t i = 0;
    auto space = [&](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (i < t.size() && space(t[i])) ++i;
    size_t s = i;
    if (i < t.size() && t[i] == '/') ++i;
    while (i < t.size() && !space(t[i]) && t[i] != '/') ++i;
    tag.name = lower(t.substr(s, i - s));
    while (i < t.size()) {
        while (i < t.size() && (space(t[i]) || t[i] == '/')) ++i;
        s = i;
        while (i < t.size() && !space(t[i]) && t[i] != '=') ++i;
        std::string key = lower(t.substr(s, i - s));
        while (i < t.size() && space(t[i])) ++i;
        std::string value;
        if (i < t.size() && t[i] == '=') {
            ++i;
            while (i < t.size() && space(t[i])) ++i;
            if (i < t.size() && (t[i] == '"' || t[i] == '\'')) {
                const char q = t[i++];
                s = i;
                while (i < t.size() && t[i] != q) ++i;
                value = std::string(t.substr(s, i - s));
                if (i < t.size()) ++i;
            } else {
                s = i;
                while (i < t.size() && !space(t[i])) ++i;
                value = std::string(t.substr(s, i - s));
            }
        }
        if (!key.empty()) tag.attrs.emplace_back(std::move(key), std::move(value));
    }
    return tag;
}

// Decodes the entity starting at html[i] ('&'); returns false for text that is not one.
bool decodeEntity(std::string_view html, size_t& i, std::u16string& out) {
    const size_t end = html.find(';', i);
    if (end == std::string_view::npos || end - i > 10) return false;
    const std::string e = lower(html.substr(i + 1, end - i - 1));
    char16_t c = 0;
    if (e == "lt") c = u'<';
    else if (e == "gt") c = u'>';
    else if (e == "amp") c = u'&';
    else if (e == "quot") c = u'"';
    else if (e == "apos") c = u'\'';
    else if (e == "nbsp") c = 0xA0;
    else if (e.size() > 1 && e[0] == '#') {
        const bool hex = e[1] == 'x';
        const long cp = std::strtol(e.c_str() + (hex ? 2 : 1), nullptr, hex ? 16 : 10);
        if (cp <= 0 || cp > 0x10FFFF) return false;
        out += toUtf16(toUtf8(std::u16string(1, char16_t(cp < 0x10000 ? cp : 0xFFFD))));
        i = end + 1;
        return true;
    } else {
        return false;
    }
    out += c;
    i = end + 1;
    return true;
}

bool isSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

} // namespace

void StyledText::setHtml(std::string_view html, const TextFormat& base, bool condenseWhite,
                         bool multiline, int swfVersion) {
    const bool paragraphsBreak = multiline || swfVersion < 7;
    text_.clear();
    spans_.clear();
    struct Open {
        std::string name;
        TextFormat format;
    };
    std::vector<Open> stack{{"", base}};
    bool endedByParagraph = false;
    auto add = [&](std::u16string_view s) {
        if (s.empty()) return;
        replace(text_.size(), text_.size(), s, stack.back().format);
        endedByParagraph = false;
    };
    auto breakLine = [&] { add(u"\r"); };
    auto pop = [&](std::string_view name) {
        for (size_t d = stack.size(); d-- > 1;)
            if (stack[d].name == name) {
                stack.resize(d);
                return true;
            }
        return false;
    };

    size_t i = 0;
    std::u16string pending;
    auto flush = [&] {
        if (swfVersion <= 7 && std::all_of(pending.begin(), pending.end(), isSpace)) pending.clear();
        if (condenseWhite) {
            std::u16string c;
            for (char16_t ch : pending) {
                if (isSpace(ch)) {
                    const bool atStart = c.empty() ? (text_.empty() || text_.back() == u'\r' ||
                                                      text_.back() == u' ')
                                                   : c.back() == u' ';
                    if (!atStart) c += u' ';
                } else {
                    c += ch;
                }
            }
            pending = std::move(c);
        } else {
            for (char16_t& ch : pending)
                if (ch == u'\n') ch = u'\r';
        }
        add(pending);
        pending.clear();
    };
    while (i < html.size()) {
        const char c = html[i];
        if (c == '<') {
            const size_t end = html.find('>', i);
            if (end == std::string_view::npos) break;
            flush();
            Tag tag = parseTag(html.substr(i + 1, end - i - 1));
            i = end + 1;
            const std::string& n = tag.name;
            if (n == "br") {
                breakLine();
            } else if (n == "p" || n == "li") {
                if (paragraphsBreak && !text_.empty() && text_.back() != u'\r') breakLine();
                TextFormat f = stack.back().format;
                if (n == "li") f.bullet = true;
                if (tag.has("align")) {
                    const std::string a = lower(tag.attr("align"));
                    if (a == "left") f.align = TextAlign::Left;
                    else if (a == "right") f.align = TextAlign::Right;
                    else if (a == "center") f.align = TextAlign::Center;
                    else if (a == "justify") f.align = TextAlign::Justify;
                }
                stack.push_back({n, f});
            } else if (n == "/p" || n == "/li") {
                // The paragraph's end takes the format of its last character.
                const bool follows = !text_.empty() && text_.back() != u'\r';
                const TextFormat last = follows ? formatAt(text_.size() - 1, base) : TextFormat{};
                if (pop(n.substr(1)) && paragraphsBreak) {
                    if (follows) replace(text_.size(), text_.size(), u"\r", last);
                    else breakLine();
                    endedByParagraph = true;
                }
            } else if (n == "b" || n == "i" || n == "u") {
                TextFormat f = stack.back().format;
                (n == "b" ? f.bold : n == "i" ? f.italic : f.underline) = true;
                stack.push_back({n, f});
            } else if (n == "font") {
                TextFormat f = stack.back().format;
                if (tag.has("face")) f.font = tag.attr("face");
                if (tag.has("size")) {
                    const std::string s = tag.attr("size");
                    const double v = std::atof(s.c_str());
                    if (!s.empty() && (s[0] == '+' || s[0] == '-')) f.size = f.size.value_or(12) + v;
                    else if (!s.empty()) f.size = v;
                }
                if (tag.has("color")) {
                    // "#" then hex digits (white space may come first); the last six count.
                    const std::string s = tag.attr("color");
                    size_t k = 1;
                    while (k < s.size() && (s[k] == ' ' || s[k] == '\t')) ++k;
                    uint32_t v = 0;
                    int digits = 0;
                    for (; k < s.size() && std::isxdigit(static_cast<unsigned char>(s[k])); ++k, ++digits) {
                        const char ch = char(std::tolower(static_cast<unsigned char>(s[k])));
                        v = (v << 4 | uint32_t(ch <= '9' ? ch - '0' : ch - 'a' + 10)) & 0xFFFFFF;
                    }
                    if (!s.empty() && s[0] == '#' && digits > 0) f.color = v;
                }
                if (tag.has("letterspacing")) f.letterSpacing = std::atof(tag.attr("letterspacing").c_str());
                // Kerning came with SWF 8.
                if (tag.has("kerning") && swfVersion >= 8) f.kerning = std::atoi(tag.attr("kerning").c_str()) != 0;
                stack.push_back({n, f});
            } else if (n == "a") {
                TextFormat f = stack.back().format;
                f.url = tag.attr("href");
                f.target = tag.attr("target");
                stack.push_back({n, f});
            } else if (n == "textformat") {
                TextFormat f = stack.back().format;
                auto num = [&](const char* k, std::optional<double>& slot) {
                    if (tag.has(k)) slot = std::atof(tag.attr(k).c_str());
                };
                num("leftmargin", f.leftMargin);
                num("rightmargin", f.rightMargin);
                num("indent", f.indent);
                num("blockindent", f.blockIndent);
                num("leading", f.leading);
                if (tag.has("tabstops")) {
                    std::vector<double> stops;
                    const std::string s = tag.attr("tabstops");
                    for (size_t p = 0; p <= s.size();) {
                        size_t q = s.find(',', p);
                        if (q == std::string::npos) q = s.size();
                        if (q > p) stops.push_back(std::atof(s.substr(p, q - p).c_str()));
                        p = q + 1;
                    }
                    f.tabStops = std::move(stops);
                }
                stack.push_back({n, f});
            } else if (!n.empty() && n[0] == '/') {
                pop(n.substr(1));
            }
        } else if (c == '&') {
            if (!decodeEntity(html, i, pending)) {
                pending += u'&';
                ++i;
            }
        } else {
            size_t j = i;
            while (j < html.size() && html[j] != '<' && html[j] != '&') ++j;
            pending += toUtf16(html.substr(i, j - i));
            i = j;
        }
    }
    flush();
    // In a single-line field the last paragraph's end adds no empty line.
    if (!multiline && endedByParagraph && !text_.empty() && text_.back() == u'\r')
        replace(text_.size() - 1, text_.size(), u"", base);
}

} // namespace yx::player
