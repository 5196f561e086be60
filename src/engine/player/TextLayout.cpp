/*
 * Measures text fields and TextFormat extents in twips the way scripts see them. metricsFor picks
 * the library font with layout data whose name matches the format and whose bold and italic match
 * best, then turns its advance table into per-code-unit widths; without such a font, average
 * widths stand in. measureField walks the field's text paragraph by paragraph, alongside each
 * character's format, and breaks lines after spaces when word wrap is on. It then sums line
 * heights and leading into textWidth and textHeight. measureExtent applies the same wrapping to a
 * bare string in one format and reports whole pixels.
 */
#include "engine/player/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/format/Strings.h"
#include "engine/player/EditText.h"
#include "engine/player/Runtime.h"

namespace yx::player {

namespace {

// measureField subtracts it twice from the field's width, once for each side.
constexpr double kGutter = 40; // 2 pixels on each side of the text

// Advances and vertical metrics of one font in em units.
struct FontMetrics {
    // Defaults when no font matches: a 1024-unit em with ascent 0.9 and descent 0.25 of it. At 12
    // pt this gives a line height of floor(1177.6 * 240 / 1024) = 276 twips.
    double em = 1024, ascent = 0.9 * 1024, descent = 0.25 * 1024;
    // Keyed by UTF-16 code unit from the font's code table; it stays empty when no font matched.
    std::map<char16_t, double> advance;
    bool known = false;
    // Code units the font has no entry for, and every code unit when no font matched, get a
    // quarter em for a space and half an em for anything else.
    double advanceOf(char16_t c) const {
        auto it = advance.find(c);
        if (it != advance.end()) return it->second;
        return c == u' ' ? em / 4 : em / 2; // no font: an average width
    }
};

// Every library character is scanned for a font definition with layout data. Its name, decoded for
// the movie's SWF version and stripped of trailing NULs, must equal the format's font name
// exactly. Each matching style flag scores one point, and only a strictly higher score replaces
// the current pick, so the first definition reached wins ties.
FontMetrics metricsFor(const Runtime& rt, const TextFormat& f) {
    FontMetrics m;
    const std::string name = f.font.value_or("");
    const bool bold = f.bold.value_or(false), italic = f.italic.value_or(false);
    const FontDef* best = nullptr;
    int bestScore = -1;
    rt.library().forEach([&](const Character& c) {
        const FontDef* fd = c.as<FontDef>();
        if (!fd || !fd->font.layout) return;
        std::string n = format::decodeString(fd->font.name, rt.swfVersion());
        while (!n.empty() && n.back() == '\0') n.pop_back();
        if (n != name) return;
        const int score = (fd->font.bold == bold) + (fd->font.italic == italic);
        if (score > bestScore) best = fd, bestScore = score;
    });
    if (!best) return m;
    const auto& layout = *best->font.layout;
    // Fonts of version 3 and up store metrics at 20 times the resolution, so their em is 20480
    // units instead of 1024.
    m.em = best->font.version >= 3 ? 1024 * 20 : 1024;
    m.ascent = layout.ascent;
    m.descent = layout.descent;
    const auto& codes = best->font.codeTable;
    // Advances pair with code-table entries by index; the shorter of the two lists bounds the
    // pairing, and unpaired characters fall back to advanceOf's averages.
    for (size_t i = 0; i < codes.size() && i < layout.advances.size(); ++i)
        m.advance[char16_t(codes[i])] = layout.advances[i];
    m.known = true;
    return m;
}

} // namespace

// Each paragraph (text split at \r) takes its margins, indent, leading and alignment from the
// format of its first character, and yields one or more TextLine entries in text order.
FieldMetrics measureField(const EditText& field) {
    FieldMetrics out;
    const StyledText& content = field.content();
    const std::u16string& text = content.text();
    const Bounds box = field.localBounds();
    const bool wrap = field.settings().wordWrap;
    // Memoizes metricsFor per name, bold and italic, because each call to it scans the whole
    // library.
    std::map<std::tuple<std::string, bool, bool>, FontMetrics> fonts;
    auto fontOf = [&](const TextFormat& f) -> const FontMetrics& {
        auto key = std::make_tuple(f.font.value_or(""), f.bold.value_or(false), f.italic.value_or(false));
        auto it = fonts.find(key);
        if (it == fonts.end()) it = fonts.emplace(key, metricsFor(field.runtime(), f)).first;
        return it->second;
    };
    // Per-character formats, walked alongside the text.
    std::vector<const TextFormat*> formats;
    // One pointer per UTF-16 unit into the span list; positions past the spans' total length use
    // the field's new-text format instead.
    formats.reserve(text.size());
    for (const TextSpan& s : content.spans())
        for (size_t i = 0; i < s.length; ++i) formats.push_back(&s.format);
    const TextFormat& fallback = field.newTextFormat();
    // Each glyph's advance is a whole number of twips, cut toward zero.
    auto advanceAt = [&](size_t i) {
        const TextFormat& f = i < formats.size() ? *formats[i] : fallback;
        const FontMetrics& m = fontOf(f);
        // Example: a 500-unit advance in a 1024 em at 12 pt gives floor(500 * 12 * 20 / 1024) =
        // floor(117.19) = 117 twips, plus letterSpacing * 20.
        return std::floor(m.advanceOf(text[i]) * f.size.value_or(12) * 20 / m.em) +
               f.letterSpacing.value_or(0) * 20;
    };

    size_t start = 0;
    while (true) {
        size_t end = text.find(u'\r', start);
        const bool last = end == std::u16string::npos;
        if (last) end = text.size();
        const TextFormat& pf = start < formats.size() ? *formats[start] : fallback;
        const double margins = (pf.leftMargin.value_or(0) + pf.rightMargin.value_or(0) +
                                pf.blockIndent.value_or(0)) * 20;
        // Width left for text: a 2000-twip-wide box with no margins leaves 2000 - 80 = 1920 twips.
        const double avail = (box.xMax - box.xMin) - 2 * kGutter - margins;
        const double leading = pf.leading.value_or(0) * 20;
        // One paragraph, broken into lines.
        TextLine line{start, start, 0, 0, leading};
        // The first-line indent applies only to the paragraph's first line; lines after a wrap
        // restart at x = 0.
        double x = pf.indent.value_or(0) * 20;
        size_t lastSpace = std::u16string::npos;
        double widthAtSpace = 0;
        auto lineHeight = [&](const TextFormat& f) {
            const FontMetrics& m = fontOf(f);
            return std::floor((m.ascent + m.descent) * f.size.value_or(12) * 20 / m.em);
        };
        // The line starts as tall as the paragraph's first format, so an empty paragraph still has
        // a height.
        line.height = lineHeight(pf);
        for (size_t i = start; i < end; ++i) {
            const TextFormat& f = i < formats.size() ? *formats[i] : fallback;
            const double adv = advanceAt(i);
            const bool space = text[i] == u' ';
            // A break happens only before a non-space character that would overflow, and only when
            // the line already holds a character. A single character wider than the line therefore
            // stays on its own line rather than looping.
            if (wrap && !space && x + adv > avail && i > line.start) {
                // Break after the last space; a word longer than the line breaks anywhere.
                const size_t cut = lastSpace != std::u16string::npos ? lastSpace + 1 : i;
                line.end = cut;
                line.width = lastSpace != std::u16string::npos ? widthAtSpace : x;
                out.lines.push_back(line);
                // The new line's height starts from the format of the character that forced the
                // break.
                line = TextLine{cut, cut, 0, lineHeight(f), leading};
                x = 0;
                // The characters carried past the cut are re-measured to give the new x. With
                // lastSpace at 5 and i at 9, characters 6 to 8 move down and x becomes the sum of
                // their advances.
                for (size_t k = cut; k < i; ++k) x += advanceAt(k);
                lastSpace = std::u16string::npos;
            }
            if (space) {
                // widthAtSpace is recorded only at the first space of a run, so breaking there
                // leaves the whole run of spaces out of the finished line's width.
                if (lastSpace == std::u16string::npos || i != lastSpace + 1) widthAtSpace = x;
                lastSpace = i;
            }
            x += adv;
            // line.width stops at the last non-space character, so trailing spaces stay out of it
            // unless the rule below adds them back.
            if (!space) line.width = x;
            line.height = std::max(line.height, lineHeight(f));
        }
        // Trailing spaces count in the width up to SWF 7; from SWF 8 only for text that is
        // not right-aligned or centred.
        const TextAlign align = pf.align.value_or(TextAlign::Left);
        // Only the paragraph's final line can have its trailing spaces counted; lines ended by a
        // wrap keep the width at their break space.
        if (field.runtime().swfVersion() < 8 ||
            (align != TextAlign::Right && align != TextAlign::Center))
            line.width = x;
        line.end = end;
        out.lines.push_back(line);
        if (last) break;
        start = end + 1;
        // "a\rb" gives two lines, while "a\r" gives one.
        if (start >= text.size()) break; // a final line break adds no line
    }
    // Leading counts between lines; a single line still carries its own.
    for (size_t i = 0; i < out.lines.size(); ++i) {
        const TextLine& l = out.lines[i];
        out.textWidth = std::max(out.textWidth, l.width);
        out.textHeight += l.height;
        if (i + 1 < out.lines.size() || out.lines.size() == 1) out.textHeight += l.leading;
    }
    // Empty text still yields one line of the base format's height, but reports zero width and
    // height.
    if (text.empty()) out.textWidth = out.textHeight = 0;
    return out;
}

// Line breaks are \r or \n, and wrapping uses the same space-breaking rule as measureField. Ascent
// and descent are rounded pixels, width is the floored pixel width of the widest line without
// trailing spaces, and height is the line count times ascent plus descent.
TextExtent measureExtent(const Runtime& rt, const TextFormat& f, std::u16string_view text,
                         double wrapWidth) {
    const FontMetrics m = metricsFor(rt, f);
    const double size = f.size.value_or(12);
    TextExtent e;
    e.ascent = std::round(m.ascent * size / m.em);
    e.descent = std::round(m.descent * size / m.em);
    // The wrap width includes 2-pixel gutters on both sides, so 100 pixels wraps at 96 * 20 = 1920
    // twips. A width of 4 pixels or less gives no positive limit and disables wrapping.
    const double avail = wrapWidth > 0 ? (wrapWidth - 4) * 20 : -1;
    auto advance = [&](char16_t c) {
        return std::floor(m.advanceOf(c) * size * 20 / m.em) + f.letterSpacing.value_or(0) * 20;
    };
    // lineWidth stops at the last non-space character, while x includes trailing spaces.
    double widest = 0, x = 0, lineWidth = 0, widthAtSpace = 0;
    int lines = 1;
    size_t lineStart = 0, lastSpace = std::u16string_view::npos;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\r' || c == u'\n') {
            widest = std::max(widest, lineWidth);
            x = lineWidth = 0;
            ++lines;
            lineStart = i + 1;
            lastSpace = std::u16string_view::npos;
            continue;
        }
        const double adv = advance(c);
        const bool space = c == u' ';
        if (avail > 0 && !space && x + adv > avail && i > lineStart) {
            const size_t cut = lastSpace != std::u16string_view::npos ? lastSpace + 1 : i;
            // The finished line counts up to its break space, or its full width when it had no
            // space.
            widest = std::max(widest, lastSpace != std::u16string_view::npos ? widthAtSpace : lineWidth);
            ++lines;
            x = lineWidth = 0;
            for (size_t k = cut; k < i; ++k) x += advance(text[k]);
            lineWidth = x;
            lineStart = cut;
            lastSpace = std::u16string_view::npos;
        }
        if (space) {
            if (lastSpace == std::u16string_view::npos || i != lastSpace + 1) widthAtSpace = lineWidth;
            lastSpace = i;
        }
        x += adv;
        if (!space) lineWidth = x;
    }
    widest = std::max(widest, lineWidth);
    e.width = std::floor(widest / 20);
    // Example: 12 pt with the default metrics gives ascent round(10.8) = 11 and descent 3, so two
    // lines are 28 pixels high.
    e.height = lines * (e.ascent + e.descent);
    return e;
}

} // namespace yx::player
