#pragma once
// What scripts reach of a text field beyond the common display object: its settings and its
// styled text. The host's display object hands one out for text fields only.

#include <string>
#include <string_view>

#include "engine/avm1/Value.h"
#include "engine/format/TextFormat.h"

namespace yx::avm1 {

// Field settings; values cross as plain numbers, booleans and strings (already converted
// by the script side), undefined/null where the field has none.
enum class TextProp : uint8_t {
    Background, BackgroundColor, Border, BorderColor, TextColor, AutoSize, WordWrap, Multiline,
    MaxChars, Restrict, Selectable, Type, Password, EmbedFonts, CondenseWhite, MouseWheelEnabled,
    AntiAliasType, GridFitType, Sharpness, Thickness, HScroll, MaxHScroll, Scroll, MaxScroll,
    BottomScroll, TextWidth, TextHeight,
};

class TextFieldAccess {
public:
    virtual ~TextFieldAccess() = default;
    virtual Value setting(TextProp p) const = 0;
    virtual void setSetting(TextProp p, const Value& v) = 0;
    // Length of the text in UTF-16 units.
    virtual int length() const = 0;
    // Formats of [begin, end) (attributes that vary are unset), of new text.
    virtual format::TextFormat textFormat(int begin, int end) const = 0;
    virtual void setTextFormat(int begin, int end, const format::TextFormat& f) = 0;
    virtual format::TextFormat newTextFormat() const = 0;
    virtual void setNewTextFormat(const format::TextFormat& f) = 0;
    virtual void replaceText(int begin, int end, std::string_view utf8) = 0;
    // Box size in pixels (_width/_height of an unscaled field).
    virtual void setBoxSize(double width, double height) = 0;
};

} // namespace yx::avm1
