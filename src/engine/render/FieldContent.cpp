/*
 * Draws a script-held text field. Its styled text is split into paragraphs of runs, where each run
 * shares one format. drawEditText then draws them using a copy of the field's definition whose
 * flags, bounds and look come from the field's current settings. Embedded fonts are looked up by
 * name and style only among the fonts of the field's own library, and the results are remembered
 * for the rest of the draw call.
 */
#include "engine/render/FieldContent.h"

#include <map>

#include "engine/player/Character.h"
#include "engine/player/EditText.h"
#include "engine/render/Text.h"

namespace yx::render::detail {

TextStyle styleOf(const format::TextFormat& f) {
    TextStyle s;
    // Unset values take defaults: Times New Roman, 12 points, black. Points become twips by
    // multiplying by 20, so size 12 gives 240.
    s.face = QString::fromStdString(f.font.value_or("Times New Roman"));
    s.size = f.size.value_or(12) * 20;
    const uint32_t c = f.color.value_or(0);
    // The colour is 0xRRGGBB and always opaque: 0xFF8000 gives 255, 128, 0.
    s.color = {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 255};
    s.bold = f.bold.value_or(false);
    s.italic = f.italic.value_or(false);
    s.underline = f.underline.value_or(false);
    s.letterSpacing = f.letterSpacing.value_or(0) * 20;
    return s;
}

namespace {

void setParagraph(TextParagraph& p, const format::TextFormat& f) {
    p.style = styleOf(f);
    // Any other alignment, or none at all, gives left alignment.
    switch (f.align.value_or(format::TextAlign::Left)) {
    case format::TextAlign::Right: p.align = Align::Right; break;
    case format::TextAlign::Center: p.align = Align::Center; break;
    case format::TextAlign::Justify: p.align = Align::Justify; break;
    default: p.align = Align::Left; break;
    }
    p.leftMargin = f.leftMargin.value_or(0) * 20;
    p.rightMargin = f.rightMargin.value_or(0) * 20;
    p.indent = f.indent.value_or(0) * 20;
    p.blockIndent = f.blockIndent.value_or(0) * 20;
    p.leading = f.leading.value_or(0) * 20;
    p.bullet = f.bullet.value_or(false);
}

} // namespace

std::vector<TextParagraph> styledParagraphs(const player::StyledText& content,
                                            const format::TextFormat& fallback, bool password) {
    const std::u16string& text = content.text();
    std::vector<const format::TextFormat*> formats;
    // One format pointer per UTF-16 unit, in span order; positions beyond the spans use fallback.
    formats.reserve(text.size());
    for (const player::TextSpan& s : content.spans())
        for (size_t i = 0; i < s.length; ++i)
            formats.push_back(&s.format);
    auto formatAt = [&](size_t i) -> const format::TextFormat& {
        return i < formats.size() ? *formats[i] : fallback;
    };

    std::vector<TextParagraph> out;
    TextParagraph para;
    bool open = false; // `para` has taken its first character's format
    const format::TextFormat* runFormat = nullptr;
    // The loop runs to text.size() inclusive so that the last paragraph is pushed; empty text
    // yields one empty paragraph in the fallback format.
    for (size_t i = 0; i <= text.size(); ++i) {
        const bool end = i == text.size();
        const char16_t ch = end ? 0 : text[i];
        if (!open) {
            // A paragraph takes its paragraph format from its first unit, or from its break
            // character when the paragraph is empty.
            setParagraph(para, formatAt(i));
            open = true;
        }
        // Each \r and each \n ends a paragraph, so "ab\rc" gives "ab" and "c", and "a\r\nb" gives
        // "a", an empty paragraph, and "b".
        if (end || ch == u'\r' || ch == u'\n') {
            out.push_back(para);
            para = TextParagraph();
            open = false;
            runFormat = nullptr;
            if (end)
                break;
            continue;
        }
        const format::TextFormat& f = formatAt(i);
        // A new run starts when the format differs by value, not just by address; runFormat is
        // reset at each paragraph so every paragraph opens a run.
        if (!runFormat || !(*runFormat == f)) {
            para.runs.push_back({QString(), styleOf(f)});
            runFormat = &f;
        }
        // Password text keeps one '*' per UTF-16 unit.
        if (password)
            para.runs.back().text += QChar('*');
        else
            para.runs.back().text += QChar(ch);
    }
    return out;
}

} // namespace yx::render::detail

namespace yx::render {

void drawFieldObject(QPainter& painter, const player::EditText& field, const QTransform& toDevice,
                     const ColorTransform& color, const RenderContext& context) {
    format::DefineEditText def = field.def();
    const player::EditTextSettings& set = field.settings();
    def.html = field.html();
    def.wordWrap = set.wordWrap;
    def.multiline = set.multiline;
    def.password = set.password;
    def.useOutlines = set.embedFonts;
    const player::Bounds box = field.localBounds();
    // The local bounds are truncated to integers.
    def.bounds = {int32_t(box.xMin), int32_t(box.xMax), int32_t(box.yMin), int32_t(box.yMax)};
    auto rgb = [](uint32_t c) {
        return format::RGBA{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 255};
    };
    FieldLook look;
    look.border = set.border;
    look.background = set.background;
    look.borderColor = rgb(set.borderColor);
    look.backgroundColor = rgb(set.backgroundColor);
    look.scripted = field.scripted();

    // Embedded fonts by name and style, among the fonts of the field's own movie.
    RenderContext ctx = context;
    const player::Library& library = field.library();
    auto found = std::make_shared<std::map<std::tuple<QString, bool, bool>, const CompiledFont*>>();
    // The memo map is shared by every copy of this lambda and stores misses as null too, so each
    // name and style scans the library at most once per draw call. With no fonts callback, every
    // lookup gives null. Otherwise the first font in library order that has glyphs and matches
    // name, bold and italic wins.
    ctx.fontsByName = [&library, found, fonts = context.fonts](const QString& name, bool bold,
                                                               bool italic) -> const CompiledFont* {
        const auto key = std::make_tuple(name, bold, italic);
        if (auto it = found->find(key); it != found->end())
            return it->second;
        const CompiledFont* match = nullptr;
        if (fonts)
            library.forEach([&](const player::Character& c) {
                if (match || !c.as<player::FontDef>())
                    return;
                const CompiledFont* f = fonts(c.id);
                if (f && f->hasGlyphs() && f->name == name && f->bold == bold && f->italic == italic)
                    match = f;
            });
        (*found)[key] = match;
        return match;
    };
    const auto paragraphs =
        detail::styledParagraphs(field.content(), field.newTextFormat(), set.password);
    drawEditText(painter, def, paragraphs, toDevice, color, ctx, look);
}

} // namespace yx::render
