// A small XML 1.0 reader for E4X's XML and XMLList constructors. It keeps a stack of open
// elements instead of recursing, so deep documents cost memory, not native stack.
#include "engine/avm2/xml/XmlParser.h"

#include <unordered_set>

namespace yx::avm2::xml {

bool isXmlSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

bool isNameStart(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || (c >= 0xC0 && c <= 0xD6) ||
           (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
           (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
           (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0xD800 && c <= 0xDFFF);
}

bool isNameChar(char16_t c) {
    return isNameStart(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.' || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

bool isNCName(std::u16string_view s) {
    if (s.empty() || !isNameStart(s[0])) return false;
    for (char16_t c : s)
        if (!isNameChar(c)) return false;
    return true;
}

namespace {

void appendCodePoint(std::u16string& out, uint32_t cp) {
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out += char16_t(0xD800 + (cp >> 10));
        out += char16_t(0xDC00 + (cp & 0x3FF));
    } else {
        out += char16_t(cp);
    }
}

// Replaces the five predefined entities and character references; anything else that
// looks like a reference is kept as written.
std::u16string decode(std::u16string_view s) {
    std::u16string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != u'&') {
            out += s[i];
            continue;
        }
        size_t semi = s.find(u';', i + 1);
        if (semi == std::u16string_view::npos || semi - i > 12) {
            out += s[i];
            continue;
        }
        std::u16string_view ref = s.substr(i + 1, semi - i - 1);
        bool done = true;
        if (ref == u"lt") out += u'<';
        else if (ref == u"gt") out += u'>';
        else if (ref == u"amp") out += u'&';
        else if (ref == u"quot") out += u'"';
        else if (ref == u"apos") out += u'\'';
        else if (ref.size() > 1 && ref[0] == u'#') {
            bool hex = ref[1] == u'x';
            std::u16string_view digits = ref.substr(hex ? 2 : 1);
            uint32_t cp = 0;
            bool ok = !digits.empty();
            for (char16_t c : digits) {
                int d = c >= u'0' && c <= u'9' ? c - u'0'
                        : hex && c >= u'a' && c <= u'f' ? c - u'a' + 10
                        : hex && c >= u'A' && c <= u'F' ? c - u'A' + 10
                                                        : -1;
                if (d < 0 || cp > 0x10FFFF) {
                    ok = false;
                    break;
                }
                cp = cp * (hex ? 16 : 10) + uint32_t(d);
            }
            if (ok && cp <= 0x10FFFF) appendCodePoint(out, cp);
            else done = false;
        } else {
            done = false;
        }
        if (!done) out.append(s.substr(i, semi - i + 1)); // an unknown reference stays as written
        i = semi;
    }
    return out;
}

class Parser {
public:
    Parser(std::u16string_view t, const ParseOptions& o) : s(t), opt(o) {}

    ParseResult run() {
        while (pos < s.size() && !r.error) {
            if (s[pos] == u'<') markup();
            else text();
        }
        if (!r.error && !open.empty()) {
            const std::u16string& n = r.nodes[size_t(open.back())].name;
            fail(1085, n, n);
        }
        if (r.error) r.nodes.clear();
        return std::move(r);
    }

private:
    std::u16string_view s;
    const ParseOptions& opt;
    size_t pos = 0;
    std::vector<int32_t> open;
    ParseResult r;

    void fail(int code, std::u16string a = {}, std::u16string b = {}) {
        if (r.error) return;
        r.error = code;
        r.arg1 = std::move(a);
        r.arg2 = std::move(b);
    }
    bool at(std::u16string_view lit) const { return s.substr(pos, lit.size()) == lit; }
    int32_t parentIndex() const { return open.empty() ? -1 : open.back(); }
    void add(NodeKind k, std::u16string name, std::u16string value) {
        ParsedNode n;
        n.kind = k;
        n.parent = parentIndex();
        n.name = std::move(name);
        n.value = std::move(value);
        r.nodes.push_back(std::move(n));
    }
    void skipSpace() {
        while (pos < s.size() && isXmlSpace(s[pos])) ++pos;
    }

    void text() {
        size_t end = s.find(u'<', pos);
        if (end == std::u16string_view::npos) end = s.size();
        std::u16string_view raw = s.substr(pos, end - pos);
        pos = end;
        if (opt.ignoreWhitespace) {
            size_t a = 0, b = raw.size();
            while (a < b && isXmlSpace(raw[a])) ++a;
            while (b > a && isXmlSpace(raw[b - 1])) --b;
            raw = raw.substr(a, b - a);
            if (raw.empty()) return;
        }
        add(NodeKind::Text, {}, decode(raw));
    }

    void markup() {
        if (at(u"<!--")) {
            size_t end = s.find(u"-->", pos + 4);
            if (end == std::u16string_view::npos) return fail(1094);
            if (!opt.ignoreComments) add(NodeKind::Comment, {}, std::u16string(s.substr(pos + 4, end - pos - 4)));
            pos = end + 3;
        } else if (at(u"<![CDATA[")) {
            size_t end = s.find(u"]]>", pos + 9);
            if (end == std::u16string_view::npos) return fail(1091);
            add(NodeKind::CData, {}, std::u16string(s.substr(pos + 9, end - pos - 9)));
            pos = end + 3;
        } else if (at(u"<!")) {
            doctype();
        } else if (at(u"<?")) {
            instruction();
        } else if (at(u"</")) {
            endTag();
        } else {
            startTag();
        }
    }

    void doctype() {
        int depth = 0;
        for (size_t i = pos + 2; i < s.size(); ++i) {
            if (s[i] == u'[') ++depth;
            else if (s[i] == u']') --depth;
            else if (s[i] == u'>' && depth <= 0) {
                pos = i + 1;
                return;
            }
        }
        fail(1093);
    }

    void instruction() {
        size_t end = s.find(u"?>", pos + 2);
        size_t i = pos + 2;
        while (i < s.size() && !isXmlSpace(s[i]) && !(s[i] == u'?' && i + 1 < s.size() && s[i + 1] == u'>')) ++i;
        std::u16string target(s.substr(pos + 2, i - pos - 2));
        bool decl = target.size() == 3 && (target[0] | 0x20) == u'x' && (target[1] | 0x20) == u'm' &&
                    (target[2] | 0x20) == u'l';
        if (end == std::u16string_view::npos) return fail(decl ? 1092 : 1097);
        while (i < end && isXmlSpace(s[i])) ++i;
        std::u16string body(s.substr(i, end > i ? end - i : 0));
        pos = end + 2;
        if (!decl && !opt.ignoreInstructions) add(NodeKind::Instruction, std::move(target), std::move(body));
    }

    void endTag() {
        size_t close = s.find(u'>', pos + 2);
        if (close == std::u16string_view::npos) return fail(1090);
        // The name ends at a space or a slash; Flash Player skips whatever follows up to '>'.
        size_t end = pos + 2;
        while (end < close && !isXmlSpace(s[end]) && s[end] != u'/') ++end;
        std::u16string_view name = s.substr(pos + 2, end - pos - 2);
        pos = close + 1;
        if (open.empty()) return fail(1088);
        const std::u16string& want = r.nodes[size_t(open.back())].name;
        if (name != want) return fail(1085, want, want);
        open.pop_back();
    }

    bool nameEnd(char16_t c) const { return isXmlSpace(c) || c == u'/' || c == u'>' || c == u'='; }

    void startTag() {
        size_t i = pos + 1;
        while (i < s.size() && !nameEnd(s[i])) ++i;
        std::u16string name(s.substr(pos + 1, i - pos - 1));
        if (name.empty()) return fail(1090);
        if (name.front() == u':' || name.back() == u':') return fail(1084, name);
        pos = i;
        ParsedNode n;
        n.kind = NodeKind::Element;
        n.parent = parentIndex();
        n.name = name;
        std::unordered_set<std::u16string> seen;
        for (;;) {
            skipSpace();
            if (pos >= s.size()) return fail(1096);
            if (s[pos] == u'>') {
                ++pos;
                r.nodes.push_back(std::move(n));
                open.push_back(int32_t(r.nodes.size() - 1));
                return;
            }
            if (s[pos] == u'/') {
                if (pos + 1 >= s.size()) return fail(1096);
                if (s[pos + 1] != u'>') return fail(1090);
                pos += 2;
                r.nodes.push_back(std::move(n));
                return;
            }
            size_t a = pos;
            while (pos < s.size() && !nameEnd(s[pos])) ++pos;
            std::u16string attr(s.substr(a, pos - a));
            if (attr.empty()) return fail(1090);
            if (attr.front() == u':' || attr.back() == u':') return fail(1084, attr);
            skipSpace();
            if (pos >= s.size()) return fail(1096);
            if (s[pos] != u'=') return fail(1090);
            ++pos;
            skipSpace();
            if (pos >= s.size()) return fail(1095);
            char16_t q = s[pos];
            if (q != u'"' && q != u'\'') return fail(1090);
            size_t end = s.find(q, pos + 1);
            if (end == std::u16string_view::npos) return fail(1095);
            std::u16string_view raw = s.substr(pos + 1, end - pos - 1);
            if (raw.find(u'<') != std::u16string_view::npos) return fail(1090);
            pos = end + 1;
            // A set keeps hostile tags with thousands of attributes linear.
            if (!seen.insert(attr).second) return fail(1104, attr, name);
            n.attrs.push_back({std::move(attr), decode(raw)});
        }
    }
};

} // namespace

ParseResult parse(std::u16string_view text, const ParseOptions& options) { return Parser(text, options).run(); }

} // namespace yx::avm2::xml
