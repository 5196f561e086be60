// The player's forgiving XML reader: elements, attributes, text with entities,
// CDATA, comments, the XML declaration and DOCTYPE; errors end the parse with a
// status code and keep what was read.
#include "engine/avm1/Convert.h"
#include "engine/avm1/builtins/Xml.h"

namespace yx::avm1 {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string decodeEntities(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&') {
            out.push_back(s[i]);
            continue;
        }
        size_t semi = s.find(';', i);
        if (semi == std::string_view::npos || semi - i > 10) {
            out.push_back('&');
            continue;
        }
        std::string_view ent = s.substr(i + 1, semi - i - 1);
        std::string rep;
        if (ent == "lt")
            rep = "<";
        else if (ent == "gt")
            rep = ">";
        else if (ent == "amp")
            rep = "&";
        else if (ent == "quot")
            rep = "\"";
        else if (ent == "apos")
            rep = "'";
        else if (ent.size() > 1 && ent[0] == '#') {
            uint32_t cp = 0;
            bool hex = ent[1] == 'x' || ent[1] == 'X';
            bool ok = ent.size() > (hex ? 2u : 1u);
            for (size_t k = hex ? 2 : 1; k < ent.size() && ok; ++k) {
                char c = ent[k];
                int d = (c >= '0' && c <= '9')               ? c - '0'
                        : hex && (c >= 'a' && c <= 'f')      ? c - 'a' + 10
                        : hex && (c >= 'A' && c <= 'F')      ? c - 'A' + 10
                                                             : -1;
                if (d < 0) ok = false;
                cp = cp * (hex ? 16 : 10) + static_cast<uint32_t>(d);
                if (cp > 0xFFFF) cp = 0xFFFD;
            }
            if (ok && cp) rep = codeUnitToUtf8(cp);
        }
        if (rep.empty()) {
            out.push_back('&');
            continue;
        }
        out += rep;
        i = semi;
    }
    return out;
}

bool allSpace(std::string_view s) {
    for (char c : s)
        if (!isSpace(c)) return false;
    return true;
}

} // namespace

std::string escapeXml(std::string_view s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

XmlParseResult parseXml(Vm& vm, Object* doc, std::string_view s, bool ignoreWhite) {
    XmlParseResult r;
    XmlData* d = xmlData(doc);
    if (!d) return r;
    for (Object* c : d->children)
        if (XmlData* cd = xmlData(c)) cd->parent = nullptr;
    d->children.clear();
    refreshChildArray(vm, doc);

    std::vector<Object*> open{doc};
    auto addText = [&](std::string text) {
        if (text.empty() || (ignoreWhite && allSpace(text))) return;
        appendXmlChild(vm, open.back(), newXmlNode(vm, 3, Value(std::move(text))));
    };
    size_t i = 0;
    while (i < s.size()) {
        size_t lt = s.find('<', i);
        if (lt == std::string_view::npos) {
            addText(decodeEntities(s.substr(i)));
            break;
        }
        if (lt > i) addText(decodeEntities(s.substr(i, lt - i)));
        std::string_view rest = s.substr(lt);
        if (rest.substr(0, 4) == "<!--") {
            size_t e = s.find("-->", lt + 4);
            if (e == std::string_view::npos) {
                r.status = -5;
                break;
            }
            i = e + 3;
            continue;
        }
        if (rest.substr(0, 9) == "<![CDATA[") {
            size_t e = s.find("]]>", lt + 9);
            if (e == std::string_view::npos) {
                r.status = -2;
                break;
            }
            std::string text(s.substr(lt + 9, e - lt - 9));
            if (!text.empty()) appendXmlChild(vm, open.back(), newXmlNode(vm, 3, Value(text)));
            i = e + 3;
            continue;
        }
        if (rest.substr(0, 2) == "<?") {
            size_t e = s.find("?>", lt + 2);
            if (e == std::string_view::npos) {
                r.status = -3;
                break;
            }
            if (rest.substr(0, 5) == "<?xml") {
                r.xmlDecl = std::string(s.substr(lt, e + 2 - lt));
                r.hasXmlDecl = true;
            }
            i = e + 2;
            continue;
        }
        if (rest.substr(0, 2) == "<!") {
            size_t e = s.find('>', lt + 2);
            if (e == std::string_view::npos) {
                r.status = -4;
                break;
            }
            if (rest.substr(0, 9) == "<!DOCTYPE") {
                r.docTypeDecl = std::string(s.substr(lt, e + 1 - lt));
                r.hasDocType = true;
            }
            i = e + 1;
            continue;
        }
        if (rest.substr(0, 2) == "</") {
            size_t e = s.find('>', lt + 2);
            if (e == std::string_view::npos) {
                r.status = -6;
                break;
            }
            std::string_view name = s.substr(lt + 2, e - lt - 2);
            while (!name.empty() && isSpace(name.back())) name.remove_suffix(1);
            XmlData* top = xmlData(open.back());
            if (open.size() < 2 || !top || !top->name.isString() || top->name.asString() != name) {
                r.status = -10;
                break;
            }
            open.pop_back();
            i = e + 1;
            continue;
        }
        // Start tag: name, attributes, optional self-closing slash.
        size_t p = lt + 1;
        size_t ns = p;
        while (p < s.size() && !isSpace(s[p]) && s[p] != '>' && s[p] != '/') ++p;
        std::string name(s.substr(ns, p - ns));
        if (name.empty()) {
            r.status = -6;
            break;
        }
        Object* el = newXmlNode(vm, 1, Value(name));
        XmlData* ed = xmlData(el);
        bool closed = false, ended = false;
        std::vector<std::pair<std::string, std::string>> attrs;
        while (p < s.size()) {
            while (p < s.size() && isSpace(s[p])) ++p;
            if (p >= s.size()) break;
            if (s[p] == '>') {
                ended = true;
                ++p;
                break;
            }
            if (s[p] == '/' && p + 1 < s.size() && s[p + 1] == '>') {
                ended = closed = true;
                p += 2;
                break;
            }
            size_t an = p;
            while (p < s.size() && !isSpace(s[p]) && s[p] != '=' && s[p] != '>' && s[p] != '/') ++p;
            std::string attr(s.substr(an, p - an));
            while (p < s.size() && isSpace(s[p])) ++p;
            if (attr.empty() || p >= s.size() || s[p] != '=') {
                r.status = -6;
                break;
            }
            ++p;
            while (p < s.size() && isSpace(s[p])) ++p;
            if (p >= s.size() || (s[p] != '"' && s[p] != '\'')) {
                r.status = -6;
                break;
            }
            char q = s[p++];
            size_t ve = s.find(q, p);
            if (ve == std::string_view::npos) {
                r.status = -8;
                break;
            }
            attrs.emplace_back(std::move(attr), decodeEntities(s.substr(p, ve - p)));
            p = ve + 1;
        }
        // The player stores attributes last to first, so for..in yields document order;
        // a repeated attribute keeps its first value.
        for (size_t k = attrs.size(); k-- > 0;) {
            bool firstOccurrence = true;
            for (size_t m = 0; m < k; ++m)
                if (attrs[m].first == attrs[k].first) firstOccurrence = false;
            if (firstOccurrence) vm.put(ed->attributes, attrs[k].first, attrs[k].second);
        }
        if (r.status != 0) break;
        if (!ended) {
            r.status = -6;
            break;
        }
        appendXmlChild(vm, open.back(), el);
        if (!closed) open.push_back(el);
        i = p;
    }
    if (r.status == 0 && open.size() > 1) r.status = -9;
    return r;
}

} // namespace yx::avm1
