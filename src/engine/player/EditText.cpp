#include "engine/player/EditText.h"

#include <cstdlib>

#include "engine/format/Strings.h"
#include "engine/player/Runtime.h"

namespace yx::player {

EditText::EditText(Runtime& rt, const Character* character)
    : DisplayObject(rt, DisplayType::EditText, character) {
    const auto& d = def();
    html_ = d.html;
    variable_ = format::decodeString(d.variableName, uint8_t(rt.swfVersion()));
    if (d.hasText) {
        std::string initial = format::decodeString(d.initialText, uint8_t(rt.swfVersion()));
        if (html_) setHtmlText(std::move(initial));
        else setText(std::move(initial));
    }
}

const format::DefineEditText& EditText::def() const {
    return *character()->as<format::DefineEditText>();
}

void EditText::setText(std::string utf8) {
    text_ = std::move(utf8);
    htmlText_ = text_;
    changed();
}

void EditText::setHtmlText(std::string markup) {
    text_ = plainFromHtml(markup);
    htmlText_ = std::move(markup);
    changed();
}

Bounds EditText::localBounds() const { return toBounds(def().bounds); }

bool EditText::hitTest(Point2 stageTwips, bool) const {
    return DisplayObject::hitTest(stageTwips, false);
}

namespace {

void appendUtf8(std::string& out, uint32_t cp) {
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

std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

} // namespace

std::string EditText::plainFromHtml(std::string_view html) {
    std::string out;
    size_t i = 0;
    while (i < html.size()) {
        char c = html[i];
        if (c == '<') {
            size_t end = html.find('>', i);
            if (end == std::string_view::npos) break;
            std::string_view tag = html.substr(i + 1, end - i - 1);
            size_t nameEnd = tag.find_first_of(" \t\r\n/", tag.empty() || tag[0] != '/' ? 0 : 1);
            std::string name = lowerAscii(tag.substr(0, nameEnd));
            if (name == "br" || name == "/p" || name == "/li") out += '\r';
            i = end + 1;
        } else if (c == '&') {
            size_t end = html.find(';', i);
            if (end == std::string_view::npos || end - i > 10) {
                out += c;
                ++i;
                continue;
            }
            std::string ent = lowerAscii(html.substr(i + 1, end - i - 1));
            if (ent == "lt") out += '<';
            else if (ent == "gt") out += '>';
            else if (ent == "amp") out += '&';
            else if (ent == "quot") out += '"';
            else if (ent == "apos") out += '\'';
            else if (ent == "nbsp") appendUtf8(out, 0xA0);
            else if (!ent.empty() && ent[0] == '#') {
                bool hex = ent.size() > 1 && ent[1] == 'x';
                long cp = std::strtol(ent.c_str() + (hex ? 2 : 1), nullptr, hex ? 16 : 10);
                if (cp > 0) appendUtf8(out, uint32_t(cp));
            } else {
                out.append(html.substr(i, end - i + 1));
            }
            i = end + 1;
        } else {
            out += c;
            ++i;
        }
    }
    // The last paragraph's end adds no empty line.
    if (!out.empty() && out.back() == '\r' && html.size() >= 4 &&
        lowerAscii(html.substr(html.rfind('<') == std::string_view::npos ? 0 : html.rfind('<'))).rfind("</p", 0) == 0)
        out.pop_back();
    return out;
}

} // namespace yx::player
