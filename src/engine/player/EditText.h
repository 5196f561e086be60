#pragma once
// Text fields (DefineEditText). The player keeps the text; drawing and layout belong to the
// renderer. HTML fields keep their markup in htmlText() and show its plain text.

#include <string>

#include "engine/player/DisplayObject.h"

namespace yx::player {

class EditText final : public DisplayObject {
public:
    EditText(Runtime& rt, const Character* character);

    const format::DefineEditText& def() const;
    // The text as shown (UTF-8, line breaks as \r).
    const std::string& text() const { return text_; }
    void setText(std::string utf8);
    bool html() const { return html_; }
    void setHtml(bool on) {
        html_ = on;
        changed();
    }
    const std::string& htmlText() const { return htmlText_; }
    void setHtmlText(std::string markup);
    // The variable this field shows ("" when none), UTF-8.
    const std::string& variableName() const { return variable_; }
    void setVariableName(std::string v) { variable_ = std::move(v); }

    Bounds localBounds() const override;
    bool hitTest(Point2 stageTwips, bool shapeFlag) const override;

    // The plain text of an HTML fragment: tags dropped, <br> and </p> as line breaks,
    // character entities decoded.
    static std::string plainFromHtml(std::string_view html);

private:
    std::string text_, htmlText_, variable_;
    bool html_ = false;
};

} // namespace yx::player
