// The script machine's view of a player text field: settings, styled text, and fields made
// by createTextField.

#include <algorithm>
#include <cmath>

#include "engine/avm1/bridge/DisplayAdapter.h"
#include "engine/player/EditText.h"
#include "engine/player/MovieClip.h"
#include "engine/player/Runtime.h"
#include "engine/player/TextLayout.h"

namespace yx::avm1::bridge {

namespace {

using player::AutoSize;

// Reads back the AutoSize setting as the string the script sees. Any value other than the three
// named ones reads as "none", the same word that setSetting maps unknown strings to.
const char* autoSizeName(AutoSize a) {
    switch (a) {
    case AutoSize::Left: return "left";
    case AutoSize::Center: return "center";
    case AutoSize::Right: return "right";
    default: return "none";
    }
}

// Wraps one player::EditText by reference for the script machine. Reads and writes go straight to
// the field's settings and format calls. The scroll limits are worked out again from a fresh
// measureField on each query rather than being kept.
class TextFieldAdapter final : public TextFieldAccess {
public:
    explicit TextFieldAdapter(player::EditText& field) : t_(field) {}

    // Turns each setting into a script value. Colours and scroll positions become numbers, and an
    // unset maxChars (zero or less) or restrict reads as null. The text colour comes from the
    // format for new text, or 0 when it has none.
    Value setting(TextProp p) const override {
        const player::EditTextSettings& s = t_.settings();
        switch (p) {
        case TextProp::Background: return s.background;
        case TextProp::BackgroundColor: return double(s.backgroundColor);
        case TextProp::Border: return s.border;
        case TextProp::BorderColor: return double(s.borderColor);
        case TextProp::TextColor: return double(t_.newTextFormat().color.value_or(0));
        case TextProp::AutoSize: return autoSizeName(s.autoSize);
        case TextProp::WordWrap: return s.wordWrap;
        case TextProp::Multiline: return s.multiline;
        case TextProp::MaxChars: return s.maxChars > 0 ? Value(double(s.maxChars)) : Value::null();
        case TextProp::Restrict: return s.restrict ? Value(*s.restrict) : Value::null();
        case TextProp::Selectable: return s.selectable;
        case TextProp::Type: return s.input ? "input" : "dynamic";
        case TextProp::Password: return s.password;
        case TextProp::EmbedFonts: return s.embedFonts;
        case TextProp::CondenseWhite: return s.condenseWhite;
        case TextProp::MouseWheelEnabled: return s.mouseWheelEnabled;
        case TextProp::AntiAliasType: return s.antiAliasType;
        case TextProp::GridFitType: return s.gridFitType;
        case TextProp::Sharpness: return s.sharpness;
        case TextProp::Thickness: return s.thickness;
        case TextProp::HScroll: return double(s.hscroll);
        case TextProp::MaxHScroll: return double(maxHScroll());
        case TextProp::Scroll: return double(s.scroll);
        case TextProp::MaxScroll: return double(maxScroll());
        case TextProp::BottomScroll:
            return double(std::min(lineCount(), s.scroll + visibleLines(s.scroll) - 1));
        // Measurements are in units of 1/20 pixel, so dividing by 20 and flooring gives whole
        // pixels: a text width of 1990 reads as 99.
        case TextProp::TextWidth: return std::floor(player::measureField(t_).textWidth / 20);
        case TextProp::TextHeight: return std::floor(player::measureField(t_).textHeight / 20);
        }
        // Returns undefined for any property value outside the cases above.
        return Value();
    }

    // Coerces loosely rather than rejecting: a non-boolean turns a flag off, a non-number becomes
    // 0 and a non-string becomes the empty string. Every case that breaks out of the switch
    // reaches settingsChanged.
    void setSetting(TextProp p, const Value& v) override {
        player::EditTextSettings& s = t_.settings();
        auto num = [&] { return v.isNumber() ? v.asNumber() : 0.0; };
        auto str = [&] { return v.isString() ? v.asString() : std::string(); };
        switch (p) {
        case TextProp::Background: s.background = v.isBool() && v.asBool(); break;
        case TextProp::BackgroundColor: s.backgroundColor = uint32_t(num()); break;
        case TextProp::Border: s.border = v.isBool() && v.asBool(); break;
        case TextProp::BorderColor: s.borderColor = uint32_t(num()); break;
        // Sets the colour both for text added later and over the whole current content, so
        // existing runs and new text agree.
        case TextProp::TextColor: {
            format::TextFormat f;
            f.color = uint32_t(num());
            t_.setNewTextFormat(f);
            t_.setTextFormat(0, t_.content().size(), f);
            break;
        }
        case TextProp::AutoSize: {
            const std::string a = str();
            // Unknown or non-string values select AutoSize::None.
            s.autoSize = a == "left" ? AutoSize::Left
                         : a == "center" ? AutoSize::Center
                         : a == "right" ? AutoSize::Right
                                        : AutoSize::None;
            break;
        }
        case TextProp::WordWrap: s.wordWrap = v.isBool() && v.asBool(); break;
        case TextProp::Multiline: s.multiline = v.isBool() && v.asBool(); break;
        // Zero or a negative count is what setting() reports back as null.
        case TextProp::MaxChars: s.maxChars = int(num()); break;
        case TextProp::Restrict:
            // Any non-string, including null or undefined, clears the restriction.
            if (v.isString()) s.restrict = v.asString();
            else s.restrict.reset();
            break;
        case TextProp::Selectable: s.selectable = v.isBool() && v.asBool(); break;
        // Any value other than "input" makes the field dynamic.
        case TextProp::Type: s.input = str() == "input"; break;
        case TextProp::Password: s.password = v.isBool() && v.asBool(); break;
        case TextProp::EmbedFonts: s.embedFonts = v.isBool() && v.asBool(); break;
        case TextProp::CondenseWhite: s.condenseWhite = v.isBool() && v.asBool(); break;
        case TextProp::MouseWheelEnabled: s.mouseWheelEnabled = v.isBool() && v.asBool(); break;
        case TextProp::AntiAliasType: s.antiAliasType = str(); break;
        case TextProp::GridFitType: s.gridFitType = str(); break;
        // Out-of-range values are clamped, not rejected: a sharpness of 500 becomes 400, and a
        // thickness of -250 becomes -200.
        case TextProp::Sharpness: s.sharpness = std::clamp(num(), -400.0, 400.0); break;
        case TextProp::Thickness: s.thickness = std::clamp(num(), -200.0, 200.0); break;
        case TextProp::HScroll: {
            // A 32-bit integer, kept within what the text leaves to scroll.
            const double n = num();
            // Truncates, wraps modulo 2^32 and reinterprets the result as signed before clamping.
            // Example: 4294967297 wraps to 1, while -1 stays -1 and is clamped to 0.
            const int32_t i = std::isfinite(n) ? int32_t(uint32_t(int64_t(std::fmod(std::trunc(n), 4294967296.0)))) : 0;
            s.hscroll = std::clamp(int(i), 0, maxHScroll());
            break;
        }
        case TextProp::Scroll: {
            const double n = num();
            // Non-finite values leave scroll unchanged. Otherwise scroll is kept between 1 and the
            // last first line that still fills the box.
            if (std::isfinite(n)) s.scroll = std::clamp(int(n), 1, maxScroll());
            break;
        }
        // Returns before settingsChanged, so writing a read-only property does nothing at all.
        default: return; // read-only
        }
        t_.settingsChanged();
    }

    // textFormat, setTextFormat and replaceText take positions in the same content whose size this
    // returns.
    int length() const override { return int(t_.content().size()); }
    format::TextFormat textFormat(int begin, int end) const override {
        // Negative indices are raised to 0 before the size_t conversion, so they don't wrap to
        // huge values. Ends past the length are passed to the field unchanged.
        return t_.textFormat(size_t(std::max(0, begin)), size_t(std::max(0, end)));
    }
    void setTextFormat(int begin, int end, const format::TextFormat& f) override {
        t_.setTextFormat(size_t(std::max(0, begin)), size_t(std::max(0, end)), f);
    }
    format::TextFormat newTextFormat() const override { return t_.newTextFormat(); }
    void setNewTextFormat(const format::TextFormat& f) override { t_.setNewTextFormat(f); }
    void replaceText(int begin, int end, std::string_view utf8) override {
        t_.replaceText(size_t(std::max(0, begin)), size_t(std::max(0, end)), utf8);
    }
    // Pixel sizes become field units at 20 per pixel, the inverse of the division in setting().
    void setBoxSize(double w, double h) override { t_.setBoxSize(w * 20, h * 20); }

private:
    // Pixels of the widest line beyond the box's inner width.
    int maxHScroll() const {
        const player::Bounds b = t_.localBounds();
        // The inner width is the box less 80 units. The overflow is turned into pixels and floored
        // at 0. Example: a 2000-unit box leaves 1920, and a 2400-unit text width gives (2400 -
        // 1920) / 20 = 24.
        const double inner = (b.xMax - b.xMin) - 80;
        const double width = std::floor(player::measureField(t_).textWidth);
        return std::max(0, int(std::floor((width - inner) / 20)));
    }
    // An empty layout still counts as one line.
    int lineCount() const { return std::max<int>(1, int(player::measureField(t_).lines.size())); }
    // Whole lines that fit the box from line `first` (1-based) on; at least one.
    int visibleLines(int first) const {
        const player::FieldMetrics m = player::measureField(t_);
        const player::Bounds b = t_.localBounds();
        double room = (b.yMax - b.yMin) - 80;
        int n = 0;
        // Counts lines from `first` until one overflows the room, but always takes the first
        // counted line even if it overflows alone. A line needs only its height to fit, because
        // its leading is subtracted after counting. Example: with room 1000 and lines of height
        // 400 and leading 100, room goes 600, 500, 100, 0, then -400 on the third line, giving 2.
        for (size_t i = size_t(std::max(1, first) - 1); i < m.lines.size(); ++i) {
            room -= m.lines[i].height;
            if (room < 0 && n > 0) break;
            ++n;
            room -= m.lines[i].leading;
        }
        return std::max(1, n);
    }
    // The last first line that still fills the box.
    int maxScroll() const {
        const player::FieldMetrics m = player::measureField(t_);
        const player::Bounds b = t_.localBounds();
        double room = (b.yMax - b.yMin) - 80;
        int fit = 0;
        // Walks up from the last line, counting how many fit at the bottom in the same way
        // visibleLines does; the answer is the first of those lines. Example: 5 lines with 2
        // fitting give 5 - 2 + 1 = 4, and an empty layout gives 1.
        for (size_t i = m.lines.size(); i-- > 0;) {
            room -= m.lines[i].height;
            if (room < 0 && fit > 0) break;
            ++fit;
            room -= m.lines[i].leading;
        }
        return std::max(1, int(m.lines.size()) - std::max(1, fit) + 1);
    }

    // Held by reference, not owned, so the adapter must not outlive the field.
    player::EditText& t_;
};

} // namespace

// Returns null for anything that isn't an EditText. Otherwise it builds the adapter once and
// reuses it from text_, bound to the field found on that first call.
TextFieldAccess* DisplayAdapter::textField() {
    player::EditText* t = obj_.asEditText();
    if (!t) return nullptr;
    if (!text_) text_ = std::make_unique<TextFieldAdapter>(*t);
    return text_.get();
}

avm1::DisplayObject* DisplayAdapter::createTextField(std::string_view name, int depth, double x,
                                                     double y, double width, double height) {
    auto* c = clip();
    // Fails with null when this object is not a clip or has been removed.
    if (!c || obj_.removed()) return nullptr;
    // Width and height arrive in pixels and are scaled by 20 into the field's units.
    auto field = std::make_unique<player::EditText>(
        obj_.runtime(), player::EditText::scriptDefinition(width * 20, height * 20));
    // The raw pointer is taken before the unique_ptr is moved into the clip, so the field can
    // still be positioned and wrapped afterwards.
    player::EditText* raw = field.get();
    // Script depths are offset by kScriptDepthBase. If the clip refuses the attach, nothing is
    // positioned and null is returned.
    if (!c->attachObject(std::move(field), std::string(name), depth + player::kScriptDepthBase))
        return nullptr;
    raw->setX(x);
    raw->setY(y);
    return &DisplayAdapter::of(*raw);
}

} // namespace yx::avm1::bridge

namespace yx::avm1::bridge {

// Rebuilds plain text from this clip's static text children, one string per line, in child order.
// An object that is not a clip yields an empty list.
std::vector<std::string> DisplayAdapter::staticTextLines() const {
    std::vector<std::string> lines;
    auto* c = clip();
    if (!c) return lines;
    const player::Library& library = obj_.runtime().library();
    for (player::DisplayObject* child : c->children()) {
        if (child->type() != player::DisplayType::StaticText || !child->character()) continue;
        const auto* text = child->character()->as<format::DefineText>();
        if (!text) continue;
        const player::FontDef* font = nullptr;
        std::string line;
        bool started = false;
        for (const format::TextRecord& r : text->records) {
            // A record naming a font switches to it for this record and later ones. An id missing
            // from the library leaves no font, so the glyphs that follow become U+FFFD.
            if (r.fontId) {
                const player::Character* fc = library.get(*r.fontId);
                font = fc ? fc->as<player::FontDef>() : nullptr;
            }
            // A record that moves down starts a new line.
            if (r.yOffset && started) {
                lines.push_back(std::move(line));
                line.clear();
            }
            // The first record never closes a line, so an offset on it doesn't add an empty
            // leading entry.
            started = true;
            const std::vector<uint16_t>* codes = nullptr;
            // Glyph indices map through the font's own code table when it has one, else through
            // the table in its info record.
            if (font) codes = !font->font.codeTable.empty() ? &font->font.codeTable
                              : font->info ? &font->info->codeTable : nullptr;
            for (const auto& g : r.glyphs) {
                // Indices outside the table, and glyphs with no font, become U+FFFD. Each code is
                // taken as a single UTF-16 unit and converted to UTF-8.
                const uint32_t cp = codes && g.index < codes->size() ? (*codes)[g.index] : 0xFFFD;
                line += player::toUtf8(std::u16string(1, char16_t(cp)));
            }
        }
        // A text with no records adds nothing; otherwise its last line is added here.
        if (started) lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace yx::avm1::bridge

namespace yx::avm1::bridge {

// Sets the box so the field shows `px` pixels on the given axis at the current scale, keeping the
// other axis. Example: at xScale 200, a width of 100 px gives a box of 100 * 20 / 2 = 1000 units.
// A zero scale keeps the size but still returns true. Returns false for other properties,
// non-finite values or non-text objects.
bool DisplayAdapter::setFieldSize(PropIndex p, double px) {
    player::EditText* t = obj_.asEditText();
    if (!t || (p != PropIndex::Width && p != PropIndex::Height) || !std::isfinite(px)) return false;
    const player::Bounds b = t->localBounds();
    double w = b.xMax - b.xMin, h = b.yMax - b.yMin;
    if (p == PropIndex::Width) {
        const double scale = std::fabs(obj_.xScale()) / 100;
        if (scale > 0) w = px * 20 / scale;
    } else {
        const double scale = std::fabs(obj_.yScale()) / 100;
        if (scale > 0) h = px * 20 / scale;
    }
    t->setBoxSize(w, h);
    return true;
}

} // namespace yx::avm1::bridge

namespace yx::avm1::bridge {

bool DisplayAdapter::textExtent(const format::TextFormat& f, std::string_view utf8,
                                double wrapWidth, double out[4]) const {
    // Measures `utf8` in the given format with the runtime's fonts. It fills out[] with ascent,
    // descent, width and height in that order and always reports success.
    const player::TextExtent e =
        player::measureExtent(obj_.runtime(), f, player::toUtf16(utf8), wrapWidth);
    out[0] = e.ascent;
    out[1] = e.descent;
    out[2] = e.width;
    out[3] = e.height;
    return true;
}

} // namespace yx::avm1::bridge
