#include "engine/player/EditText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/format/Strings.h"
#include "engine/player/Runtime.h"
#include "engine/player/TextLayout.h"

namespace yx::player {

EditText::EditText(Runtime& rt, const Character* character)
    : DisplayObject(rt, DisplayType::EditText, character) {
    const auto& d = def();
    html_ = d.html;
    variable_ = format::decodeString(d.variableName, uint8_t(rt.swfVersion()));
    settings_.border = d.border;
    settings_.background = d.border;
    settings_.wordWrap = d.wordWrap;
    settings_.multiline = d.multiline;
    settings_.password = d.password;
    settings_.input = !d.readOnly;
    settings_.selectable = !d.noSelect;
    settings_.embedFonts = d.useOutlines;
    settings_.autoSize = d.autoSize ? AutoSize::Left : AutoSize::None;
    settings_.maxChars = d.hasMaxLength ? d.maxLength : 0;
    newFormat_ = initialFormat();
    // An HTML field without text of its own starts left-aligned, as HTML text does.
    if (html_ && !d.hasText) newFormat_.align = TextAlign::Left;
    // Up to SWF 7 reading HTML leaves new text left-aligned.
    if (html_ && d.hasText && rt.swfVersion() < 8) newFormat_.align = TextAlign::Left;
    if (d.hasText) {
        std::string initial = format::decodeString(d.initialText, uint8_t(rt.swfVersion()));
        if (html_) {
            // The movie's own markup is bold or italic only where its tags say so, whatever
            // the style of the field's font.
            TextFormat base = newFormat_;
            base.bold = base.italic = false;
            content_.setHtml(initial, base, settings_.condenseWhite, settings_.multiline,
                             rt.swfVersion());
            contentChanged();
        } else {
            setText(std::move(initial));
        }
    }
}

EditText::EditText(Runtime& rt, std::shared_ptr<const Character> own)
    : EditText(rt, own.get()) {
    own_ = std::move(own);
}

std::shared_ptr<const Character> EditText::scriptDefinition(double w, double h) {
    auto c = std::make_shared<Character>();
    c->kind = CharacterKind::EditText;
    format::DefineEditText d;
    d.bounds.xMin = 0;
    d.bounds.yMin = 0;
    d.bounds.xMax = int32_t(std::max(0.0, w));
    d.bounds.yMax = int32_t(std::max(0.0, h));
    d.readOnly = true;
    c->data = std::move(d);
    return c;
}

std::unique_ptr<EditText> EditText::duplicateObject() const {
    if (own_) return std::make_unique<EditText>(runtime(), own_);
    return std::make_unique<EditText>(runtime(), character());
}

const format::DefineEditText& EditText::def() const {
    return *character()->as<format::DefineEditText>();
}

TextFormat EditText::initialFormat() const {
    const auto& d = def();
    TextFormat f;
    f.font = "Times New Roman";
    f.bold = f.italic = false;
    if (d.hasFont) {
        const Character* c = runtime().library().get(d.fontId);
        if (const FontDef* font = c ? c->as<FontDef>() : nullptr) {
            std::string name = format::decodeString(font->font.name, uint8_t(runtime().swfVersion()));
            while (!name.empty() && name.back() == '\0') name.pop_back();
            if (!name.empty()) f.font = name;
            f.bold = font->font.bold;
            f.italic = font->font.italic;
        }
    } else if (d.hasFontClass && !d.fontClass.empty()) {
        f.font = d.fontClass;
    }
    f.size = (d.hasFont || d.hasFontClass) ? d.fontHeight / 20.0 : 12.0;
    f.color = d.hasTextColor ? (uint32_t(d.textColor.r) << 16 | uint32_t(d.textColor.g) << 8 |
                                d.textColor.b)
                             : 0u;
    f.underline = f.bullet = f.kerning = false;
    f.url = f.target = std::string();
    f.align = TextAlign::Left;
    f.leftMargin = f.rightMargin = f.indent = f.blockIndent = f.leading = 0.0;
    if (d.hasLayout) {
        static const TextAlign kAlign[] = {TextAlign::Left, TextAlign::Right, TextAlign::Center,
                                           TextAlign::Justify};
        f.align = d.align < 4 ? kAlign[d.align] : TextAlign::Left;
        f.leftMargin = d.leftMargin / 20.0;
        f.rightMargin = d.rightMargin / 20.0;
        f.indent = d.indent / 20.0;
        f.leading = d.leading / 20.0;
    }
    f.letterSpacing = 0.0;
    f.tabStops = std::vector<double>{};
    return f;
}

void EditText::contentChanged() {
    text_ = toUtf8(content_.text());
    applyAutoSize();
    changed();
}

void EditText::applyAutoSize() {
    if (settings_.autoSize == AutoSize::None) return;
    const FieldMetrics m = measureField(*this);
    Bounds b = localBounds();
    const double oldWidth = b.xMax - b.xMin;
    // The text in whole twips and the 2-pixel gutter.
    b.yMax = b.yMin + std::floor(m.textHeight) + 80;
    if (!settings_.wordWrap) {
        const double width = std::floor(m.textWidth) + 80;
        // The field grows from its left edge, its centre or its right edge.
        const double shift = settings_.autoSize == AutoSize::Center ? (oldWidth - width) / 2
                             : settings_.autoSize == AutoSize::Right ? oldWidth - width
                                                                     : 0;
        b.xMax = b.xMin + width;
        if (shift != 0) setX(x() + shift / 20);
    }
    box_ = b;
}

void EditText::setText(std::string utf8) {
    std::u16string s = toUtf16(utf8);
    for (char16_t& c : s)
        if (c == u'\n') c = u'\r';
    // Replaced text keeps the format of the field's first character.
    content_.setPlain(std::move(s), content_.size() ? content_.formatAt(0, newFormat_) : newFormat_);
    contentChanged();
}

std::string EditText::htmlText() const {
    if (!html_) return text_;
    return content_.html();
}

void EditText::setHtmlText(std::string markup) {
    if (runtime().swfVersion() < 8) newFormat_.align = TextAlign::Left;
    content_.setHtml(markup, newFormat_, settings_.condenseWhite, settings_.multiline,
                     runtime().swfVersion());
    contentChanged();
}

void EditText::setNewTextFormat(const TextFormat& f) { newFormat_.apply(f); }

TextFormat EditText::textFormat(size_t begin, size_t end) const {
    if (begin >= end || content_.size() == 0) return content_.formatAt(begin, newFormat_);
    return content_.formatOver(begin, end);
}

void EditText::setTextFormat(size_t begin, size_t end, const TextFormat& f) {
    content_.applyFormat(begin, end, f);
    applyAutoSize();
    changed();
}

void EditText::replaceText(size_t begin, size_t end, std::string_view utf8) {
    const size_t n = content_.size();
    end = std::min(end, n);
    begin = std::min(begin, end);
    TextFormat f = n ? content_.formatAt(begin ? begin - 1 : 0, newFormat_) : newFormat_;
    content_.replace(begin, end, toUtf16(utf8), f);
    contentChanged();
}

Bounds EditText::localBounds() const { return box_ ? *box_ : toBounds(def().bounds); }

void EditText::setBoxSize(double w, double h) {
    Bounds b = localBounds();
    b.xMax = b.xMin + std::max(0.0, w);
    b.yMax = b.yMin + std::max(0.0, h);
    box_ = b;
    changed();
}

bool EditText::hitTest(Point2 stageTwips, bool) const {
    return DisplayObject::hitTest(stageTwips, false);
}

namespace {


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
            else if (ent == "nbsp") format::appendUtf8(out, 0xA0);
            else if (!ent.empty() && ent[0] == '#') {
                bool hex = ent.size() > 1 && ent[1] == 'x';
                long cp = std::strtol(ent.c_str() + (hex ? 2 : 1), nullptr, hex ? 16 : 10);
                if (cp > 0) format::appendUtf8(out, uint32_t(cp));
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
