// Static text from embedded glyphs (DefineFont 1-3 units), device-font text, edit text.

#include <gtest/gtest.h>

#include "RenderFixtures.h"
#include "engine/render/HtmlText.h"
#include "engine/render/Text.h"
#include "engine/format/Tag.h"
#include "engine/format/TagReader.h"
#include "SwfWriter.h"

using namespace yx::render;
using namespace yx::render::fixtures;

namespace {

// One square glyph sitting on the baseline, half an em wide and tall, in `units` per em.
DefineFont squareFont(int version) {
    // Both glyph coordinates and the em scale grow by k, so the glyph is half an em in every
    // version: version 3 gives a 10240-unit square, versions 1 and 2 a 512-unit one.
    const int k = version >= 3 ? 20 : 1; // DefineFont3 glyphs are in 1/20 units
    DefineFont f;
    f.id = 1;
    f.version = uint8_t(version);
    Shape glyph;
    StyleChangeRecord start;
    // Glyph y grows downward, so starting 512*k above the baseline and stepping down by 512*k puts
    // the square's bottom edge on the baseline at y 0.
    start.moveTo = Point{0, -512 * k};
    start.fillStyle1 = 1;
    glyph.records = {start, StraightEdgeRecord{512 * k, 0}, StraightEdgeRecord{0, 512 * k},
                     StraightEdgeRecord{-512 * k, 0}, StraightEdgeRecord{0, -512 * k}};
    f.glyphs = {glyph};
    f.codeTable = {'A'};
    return f;
}

// Every length here is in twips, 20 per pixel: a 40 px height becomes 800, the pen starts at (10,
// 50) px, and each of the two copies of glyph 0 advances 30 px.
DefineText squareText(RGBA color, int heightPx) {
    DefineText t;
    t.version = 2;
    TextRecord r;
    r.fontId = 1;
    r.textHeight = uint16_t(heightPx * 20);
    r.color = color;
    r.xOffset = 10 * 20;
    r.yOffset = 50 * 20;
    r.glyphs = {{0, 30 * 20}, {0, 30 * 20}};
    t.records = {r};
    return t;
}

// The 0.05 scale turns twips into pixels, and the font lookup answers only id 1, returning null
// for any other id.
QImage drawTextImage(const DefineText& text, const CompiledFont& font, int w = 100, int h = 70) {
    RenderContext ctx;
    ctx.fonts = [&font](uint16_t id) { return id == 1 ? &font : nullptr; };
    QImage img = blank(w, h);
    QPainter p(&img);
    drawText(p, text, QTransform::fromScale(0.05, 0.05), {}, ctx);
    p.end();
    return img;
}

class GlyphUnits : public ::testing::TestWithParam<int> {};

// Traced: a 40 px height makes the half-em square 20 px, so glyph one fills x 10..30 and y 30..50,
// and glyph two, 30 px on, fills x 40..60. Row 25 is above the glyphs and x 35 lies in the gap
// between them.
TEST_P(GlyphUnits, GlyphsScaleToTextHeightAndFollowAdvances) {
    const CompiledFont font = compileFont(squareFont(GetParam()), nullptr, 10);
    // 40 px text: the half-em square is 20 px, from x 10 and ending on the baseline y 50.
    const QImage img = drawTextImage(squareText(kRed, 40), font);
    EXPECT_TRUE(near(px(img, 20, 40), q(kRed)));
    EXPECT_TRUE(near(px(img, 20, 25), QColor(0, 0, 0, 0)));
    EXPECT_TRUE(near(px(img, 35, 40), QColor(0, 0, 0, 0)));
    EXPECT_TRUE(near(px(img, 50, 40), q(kRed))); // second glyph, one advance on
}

// Versions 1 and 2 check plain glyph units, and version 3 checks the twentieth-unit coordinates.
INSTANTIATE_TEST_SUITE_P(Text, GlyphUnits, ::testing::Values(1, 2, 3));

// A font read from its tag's bytes builds the outline of a glyph when text first draws it;
// glyphs never drawn are never read.
TEST(Text, GlyphOutlinesAreBuiltWhenFirstDrawn) {
    DefineFont f = squareFont(3);
    f.wideOffsets = true;
    f.glyphs = {f.glyphs.at(0), f.glyphs.at(0), f.glyphs.at(0)};
    f.codeTable = {'A', 'B', 'C'};
    // The font goes through encoding and parsing as tag code 75 (DefineFont3), so the compiled
    // font comes from the tag's bytes rather than from the in-memory struct.
    const std::vector<uint8_t> body = yx::testing::encodeTagBody(f, 10);
    auto parsed = parseTag(RawTag{75, 0, 0, body}, 10);
    ASSERT_TRUE(parsed.ok());
    const CompiledFont font =
        compileFont(std::get<DefineFont>(parsed.value().value), nullptr, 10);
    ASSERT_EQ(font.glyphCount(), 3u);
    DefineText text = squareText(kRed, 40);
    // Only glyph index 2 is drawn, so the lazy build must leave entries 0 and 1 untouched.
    text.records[0].glyphs = {{2, 30 * 20}};
    const QImage img = drawTextImage(text, font);
    EXPECT_TRUE(near(px(img, 20, 40), q(kRed)));
    EXPECT_EQ(font.outlineBuilt, (std::vector<bool>{false, false, true}));
}

// translateX moves the text 40 px, so glyph one now spans x 50..70 and x 20 is empty. The alpha
// multiplier of 2 raises alpha 128 to full 255.
TEST(Text, MatrixColourAndTransformApply) {
    const CompiledFont font = compileFont(squareFont(2), nullptr, 10);
    DefineText t = squareText(RGBA{0, 0, 255, 128}, 40);
    t.matrix.translateX = 40 * 20;
    ColorTransform cx;
    cx.multA = 2;
    const QImage img = [&] {
        RenderContext ctx;
        // This lookup ignores the id and returns the same font for every request.
        ctx.fonts = [&font](uint16_t) { return &font; };
        QImage i = blank(140, 70);
        QPainter p(&i);
        drawText(p, t, QTransform::fromScale(0.05, 0.05), cx, ctx);
        return i;
    }();
    EXPECT_TRUE(near(px(img, 20, 40), QColor(0, 0, 0, 0)));
    EXPECT_TRUE(near(px(img, 60, 40), QColor(0, 0, 255, 255)));
}

// The second record sets only y = 80 px, and its glyph is drawn with the first record's font, red
// colour and 40 px height. The first record's two 30 px advances leave x at 70, so the square
// fills x 70..90 and y 60..80.
TEST(Text, RecordsKeepFontColourAndPositionUntilChanged) {
    const CompiledFont font = compileFont(squareFont(2), nullptr, 10);
    DefineText t = squareText(kRed, 40);
    TextRecord second; // only a new y: font, colour and x carry over
    second.yOffset = 80 * 20;
    second.glyphs = {{0, 600}};
    t.records.push_back(second);
    const QImage img = drawTextImage(t, font, 100, 100);
    EXPECT_TRUE(near(px(img, 80, 70), q(kRed))); // x = 10 + 2 advances of 30
}

// With no glyph shapes and the name "_sans", the code 'W' is drawn with a system font instead of
// an outline.
TEST(Text, DeviceFontDrawsCharactersFromTheCodeTable) {
    DefineFont f;
    f.id = 1;
    f.version = 2;
    f.name = "_sans";
    f.codeTable = {'W'};
    const CompiledFont font = compileFont(f, nullptr, 10);
    EXPECT_FALSE(font.hasGlyphs());
    DefineText t = squareText(kBlack, 40);
    t.records[0].glyphs = {{0, 40 * 20}};
    const QImage img = drawTextImage(t, font);
    int inked = 0, outside = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const bool ink = px(img, x, y).alpha() > 128;
            // The box is the expected 40 px cell from the pen at x 10 with its baseline at 50,
            // plus a small margin, so ink may fall anywhere inside it but nowhere else.
            const bool inBox = x >= 8 && x < 55 && y >= 15 && y <= 52;
            inked += ink && inBox;
            outside += ink && !inBox;
        }
    EXPECT_GT(inked, 100);
    EXPECT_EQ(outside, 0);
}

// The info record's name carries a trailing NUL that the compiled name must not keep. Because the
// font's own code table is emptied, the codes can only come from the info record.
TEST(Text, FontInfoSuppliesNameAndCodes) {
    DefineFont f = squareFont(1);
    f.codeTable.clear();
    DefineFontInfo info;
    info.name = std::string("Arial\0", 6);
    info.bold = true;
    info.codeTable = {'Z'};
    const CompiledFont font = compileFont(f, &info, 6);
    EXPECT_EQ(font.name, "Arial");
    EXPECT_TRUE(font.bold);
    ASSERT_EQ(font.codes.size(), 1u);
    EXPECT_EQ(font.codes[0], 'Z');
}

// Glyph 5 does not exist in this one-glyph font, so nothing is drawn for it, but its 30 px advance
// still moves the pen. That is why the real glyph appears at x 40..60.
TEST(Text, GlyphIndexPastTheFontIsSkipped) {
    const CompiledFont font = compileFont(squareFont(2), nullptr, 10);
    DefineText t = squareText(kRed, 40);
    t.records[0].glyphs = {{5, 600}, {0, 600}};
    const QImage img = drawTextImage(t, font);
    EXPECT_TRUE(near(px(img, 20, 40), QColor(0, 0, 0, 0)));
    EXPECT_TRUE(near(px(img, 50, 40), q(kRed)));
}

// The field is 200 x 60 px with 20 px text, all given in twips.
DefineEditText field(bool border) {
    DefineEditText e;
    e.bounds = {0, 200 * 20, 0, 60 * 20};
    e.hasFont = true;
    e.fontId = 1;
    e.fontHeight = 20 * 20;
    e.hasTextColor = true;
    e.textColor = kBlack;
    e.border = border;
    return e;
}

QImage drawField(const DefineEditText& e, const QString& text, const CompiledFont& font) {
    RenderContext ctx;
    ctx.fonts = [&font](uint16_t) { return &font; };
    QImage img = blank(220, 80);
    QPainter p(&img);
    drawEditText(p, e, text, QTransform::fromScale(0.05, 0.05), {}, ctx);
    return img;
}

// A pixel counts as ink when it is more than half opaque and lies farther than tolerance 40 from
// the paper colour. Columns 3..194 leave out the border lines.
int inkInRows(const QImage& img, int y0, int y1, QColor paper = QColor(0, 0, 0, 0)) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 3; x < 195; ++x) { // inside the border
            const QColor c = px(img, x, y);
            n += c.alpha() > 128 && !near(c, paper, 40);
        }
    return n;
}

// A bordered field gets a white background and a dark frame at x 0, so text ink on line one is
// measured against white paper.
TEST(EditText, BorderBackgroundAndText) {
    DefineFont f;
    f.name = "_sans";
    const CompiledFont font = compileFont(f, nullptr, 10);
    const QImage img = drawField(field(true), "Hi\nthere", font);
    EXPECT_TRUE(near(px(img, 150, 50), QColor(255, 255, 255))); // background
    EXPECT_TRUE(near(px(img, 0, 30), QColor(0, 0, 0), 60));     // border
    EXPECT_GT(inkInRows(img, 2, 26, QColor(255, 255, 255)), 20);
}

// Without a border the paper stays transparent. Ink in the second 24-row band shows that the
// sentence wrapped onto a second line.
TEST(EditText, MultilineWrapsWords) {
    DefineFont f;
    f.name = "_sans";
    const CompiledFont font = compileFont(f, nullptr, 10);
    DefineEditText e = field(false);
    e.multiline = e.wordWrap = true;
    const QImage img = drawField(e, "wrap these words across lines please", font);
    EXPECT_GT(inkInRows(img, 2, 26), 20);
    EXPECT_GT(inkInRows(img, 28, 52), 20);
}

// The baseline sits at about 19.6 px, so the 10 px square spans y 9.6..19.6 and x 2..12. Point
// (7,15) is inside the square and (7,5) is above it.
TEST(EditText, EmbeddedGlyphsWhenTheFieldUsesOutlines) {
    DefineFont f = squareFont(2);
    FontLayout layout;
    layout.ascent = 900;
    layout.descent = 124;
    layout.advances = {600};
    f.layout = layout;
    const CompiledFont font = compileFont(f, nullptr, 10);
    DefineEditText e = field(false);
    e.useOutlines = true;
    // 20 px text: ascent 17.6 px below the 2 px gutter; the square is 10 px on the baseline.
    const QImage img = drawField(e, "A", font);
    EXPECT_GT(px(img, 7, 15).alpha(), 200);
    EXPECT_EQ(px(img, 7, 5).alpha(), 0);
}

} // namespace

namespace {

using yx::render::detail::Align;
using yx::render::detail::htmlParagraphs;
using yx::render::detail::TextParagraph;

// Font sizes become twips, so size 30 becomes 600. The color #ff8000 parses to opaque (255,128,0).
// <br> starts a new paragraph, which makes z paragraph 2. textformat leading 4 becomes 80, and the
// entities decode to & < A B.
TEST(HtmlText, ParagraphsRunsAndStyles) {
    TextParagraph base;
    base.style.face = "Base";
    base.style.size = 240;
    const auto ps = htmlParagraphs(
        "<p align=\"center\"><font face='Arial' size=\"30\" color=\"#ff8000\">A<b>B</b></font>"
        "</p><p>x&amp;y&lt;&#65;&#x42;<br>z</p><textformat leading=\"4\"><li>item</li>"
        "</textformat>",
        base);
    ASSERT_EQ(ps.size(), 4u);
    EXPECT_EQ(ps[0].align, Align::Center);
    ASSERT_EQ(ps[0].runs.size(), 2u);
    EXPECT_EQ(ps[0].runs[0].text, "A");
    EXPECT_EQ(ps[0].runs[0].style.face, "Arial");
    EXPECT_EQ(ps[0].runs[0].style.size, 600);
    EXPECT_EQ(ps[0].runs[0].style.color, (RGBA{255, 128, 0, 255}));
    EXPECT_FALSE(ps[0].runs[0].style.bold);
    EXPECT_TRUE(ps[0].runs[1].style.bold);
    EXPECT_EQ(ps[1].align, Align::Left); // alignment ends with its paragraph
    ASSERT_EQ(ps[1].runs.size(), 1u);
    EXPECT_EQ(ps[1].runs[0].text, "x&y<AB");
    EXPECT_EQ(ps[1].runs[0].style.face, "Base");
    EXPECT_EQ(ps[2].runs.at(0).text, "z");
    EXPECT_TRUE(ps[3].bullet);
    EXPECT_EQ(ps[3].leading, 80);
}

// Stray closing tags and the unknown tag are dropped. The unknown entity and the trailing lone '<'
// stay as literal text, all in one paragraph.
TEST(HtmlText, MalformedMarkupKeepsTheText) {
    TextParagraph base;
    const auto ps = htmlParagraphs("a</b></font><unknown x=1>b<i>c &bogus; <", base);
    ASSERT_EQ(ps.size(), 1u);
    QString all;
    for (const auto& r : ps[0].runs)
        all += r.text;
    EXPECT_EQ(all, "abc &bogus; <");
}

// Two embedded fonts named "Sq": the regular glyph is the half-em square, the bold one a
// full-em-wide bar, so the drawn width tells which font was used.
struct TwoFonts {
    CompiledFont regular, bold;
    RenderContext ctx;
    TwoFonts() {
        DefineFont r = squareFont(2);
        r.name = "Sq";
        FontLayout layout;
        layout.ascent = 900;
        layout.descent = 124;
        layout.advances = {600};
        r.layout = layout;
        DefineFont b = r;
        b.bold = true;
        Shape bar = b.glyphs.at(0);
        // Widening the top and bottom edges to 1024 units makes the bold glyph a full em wide, and
        // its advance is set to 1100 against the regular glyph's 600.
        bar.records[1] = StraightEdgeRecord{1024, 0};
        bar.records[3] = StraightEdgeRecord{-1024, 0};
        b.glyphs = {bar};
        b.layout->advances = {1100};
        regular = compileFont(r, nullptr, 10);
        bold = compileFont(b, nullptr, 10);
        // Both callbacks return addresses of this object's own members, so they are valid only
        // while this TwoFonts lives.
        ctx.fonts = [this](uint16_t) { return &regular; };
        ctx.fontsByName = [this](const QString& name, bool isBold, bool italic) {
            // Italic lookups always return null, and bold picks between the two fonts only under
            // the name "Sq".
            return name == "Sq" && !italic ? (isBold ? &bold : &regular) : nullptr;
        };
    }
};

// The field uses outlines and HTML, and its layout flag is on only for a nonzero align. The test
// below shows that align 1 right-aligns the text.
QImage drawHtml(const TwoFonts& f, const QString& html, uint8_t align = 0) {
    DefineEditText e;
    e.bounds = {0, 200 * 20, 0, 60 * 20};
    e.hasFont = true;
    e.fontHeight = 20 * 20;
    e.hasTextColor = true;
    e.textColor = kBlack;
    e.useOutlines = e.html = true;
    e.hasLayout = align != 0;
    e.align = align;
    QImage img = blank(220, 80);
    QPainter p(&img);
    drawEditText(p, e, html, QTransform::fromScale(0.05, 0.05), {}, f.ctx);
    return img;
}

// Ink columns on the text's middle row.
std::pair<int, int> inkSpan(const QImage& img, int y) {
    int first = -1, last = -1;
    for (int x = 0; x < img.width(); ++x)
        if (px(img, x, y).alpha() > 128) {
            if (first < 0)
                first = x;
            last = x;
        }
    return {first, last};
}

// At 20 px, the regular half-em square is 10 px wide from the 2 px gutter, and the bold full-em
// bar is 20 px wide.
TEST(EditTextHtml, BoldTagPicksTheBoldEmbeddedFont) {
    const TwoFonts f;
    const auto plain = inkSpan(drawHtml(f, "A"), 15);
    const auto bold = inkSpan(drawHtml(f, "<b>A</b>"), 15);
    EXPECT_EQ(plain.first, 2); // the 2 px gutter
    EXPECT_NEAR(plain.second - plain.first + 1, 10, 1);
    EXPECT_NEAR(bold.second - bold.first + 1, 20, 1);
}

TEST(EditTextHtml, StyleNotEmbeddedShowsNothing) {
    const TwoFonts f;
    EXPECT_EQ(inkSpan(drawHtml(f, "<i>A</i>"), 15).first, -1);
}

TEST(EditTextHtml, ParagraphAlignment) {
    const TwoFonts f;
    // Field 200 px, gutters 2 px: the 11.7 px advance ends at 198 when right-aligned, the
    // 10 px glyph inside it at 196.3.
    const auto right = inkSpan(drawHtml(f, "<p align=\"right\">A</p>"), 15);
    // 200 - 2 = 198 is the advance's end, and 198 - 11.7 = 186.3 is where the glyph starts, so its
    // last pixel falls near 196.
    EXPECT_NEAR(right.second, 196, 1);
    const auto centre = inkSpan(drawHtml(f, "<p align=\"center\">A</p>"), 15);
    // A centred 11.7 px advance starts at 94.1, and the glyph covers its first 10 px, so the ink's
    // midpoint is about 99.1.
    EXPECT_NEAR((centre.first + centre.second) / 2.0, 99, 1.5);
    // The field's own alignment applies when the HTML gives none.
    EXPECT_NEAR(inkSpan(drawHtml(f, "A", 1), 15).second, 196, 1);
}

TEST(EditTextHtml, SizeAndColourFromFontTag) {
    const TwoFonts f;
    const QImage img = drawHtml(f, "<font size=\"40\" color=\"#00ff00\">A</font>");
    // 40 px text: the square is 20 px, its baseline 2 + 0.88 * 40 px down.
    const auto span = inkSpan(img, 30);
    // The square spans y 17.2..37.2 and x 2..22, so both row 30 and the point (10,30) fall inside
    // the green glyph.
    EXPECT_NEAR(span.second - span.first + 1, 20, 1);
    EXPECT_TRUE(near(px(img, 10, 30), QColor(0, 255, 0)));
}

} // namespace
