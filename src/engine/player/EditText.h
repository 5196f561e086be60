#pragma once
// Text fields (DefineEditText). The player keeps the styled text and the field's settings as
// scripts change them; drawing and layout belong to the renderer.

#include <memory>
#include <optional>
#include <string>

#include "engine/player/DisplayObject.h"
#include "engine/player/StyledText.h"

namespace yx::player {

enum class AutoSize : uint8_t { None, Left, Center, Right };

// What scripts may change about a field besides its text.
struct EditTextSettings {
    bool background = false, border = false;
    uint32_t backgroundColor = 0xFFFFFF, borderColor = 0x000000;
    AutoSize autoSize = AutoSize::None;
    bool wordWrap = false, multiline = false, selectable = true, password = false;
    bool input = false, embedFonts = false, condenseWhite = false, mouseWheelEnabled = true;
    int maxChars = 0; // 0: no limit
    std::optional<std::string> restrict;
    std::string antiAliasType = "normal", gridFitType = "pixel";
    double sharpness = 0, thickness = 0;
    int hscroll = 0, scroll = 1;
};

class EditText final : public DisplayObject {
public:
    EditText(Runtime& rt, const Character* character);
    // A field made by script, keeping its own definition (shared with its duplicates).
    EditText(Runtime& rt, std::shared_ptr<const Character> own);
    static std::shared_ptr<const Character> scriptDefinition(double widthTwips, double heightTwips);
    // A fresh field of the same definition (duplicateMovieClip).
    std::unique_ptr<EditText> duplicateObject() const;

    const format::DefineEditText& def() const;
    // Made by script (createTextField) rather than placed from a DefineEditText.
    bool scripted() const { return own_ != nullptr; }
    // The text as shown (UTF-8, line breaks as \r).
    const std::string& text() const { return text_; }
    void setText(std::string utf8);
    bool html() const { return html_; }
    void setHtml(bool on) {
        html_ = on;
        changed();
    }
    // The styled text as Flash Player's htmlText markup.
    std::string htmlText() const;
    void setHtmlText(std::string markup);
    // The variable this field shows ("" when none), UTF-8.
    const std::string& variableName() const { return variable_; }
    void setVariableName(std::string v) { variable_ = std::move(v); }

    const StyledText& content() const { return content_; }
    // Format of new text (getNewTextFormat), and the format of [begin, end).
    const TextFormat& newTextFormat() const { return newFormat_; }
    void setNewTextFormat(const TextFormat& f);
    TextFormat textFormat(size_t begin, size_t end) const;
    void setTextFormat(size_t begin, size_t end, const TextFormat& f);
    // Characters [begin, end) (UTF-16 units) replaced, in the format of the text there.
    void replaceText(size_t begin, size_t end, std::string_view utf8);
    // The format a field of this definition starts with.
    TextFormat initialFormat() const;

    EditTextSettings& settings() { return settings_; }
    const EditTextSettings& settings() const { return settings_; }
    // Call after changing settings().
    void settingsChanged() {
        applyAutoSize();
        changed();
    }

    Bounds localBounds() const override;
    bool hitTest(Point2 stageTwips, bool shapeFlag) const override;
    // Size of the field box in twips (scripts' _width/_height may change it).
    void setBoxSize(double widthTwips, double heightTwips);

    // The plain text of an HTML fragment: tags dropped, <br> and </p> as line breaks,
    // character entities decoded.
    static std::string plainFromHtml(std::string_view html);

private:
    void contentChanged();
    // An auto-sized field's box follows its text.
    void applyAutoSize();

    StyledText content_;
    TextFormat newFormat_;
    std::string text_, variable_;
    bool html_ = false;
    EditTextSettings settings_;
    std::optional<Bounds> box_;
    std::shared_ptr<const Character> own_;
};

} // namespace yx::player
