// A field's styled text (the player's model) as paragraphs of runs, and drawing it with the
// movie's embedded fonts found by name.

#include <gtest/gtest.h>

#include "RenderFixtures.h"
#include "engine/render/FieldContent.h"
#include "engine/render/Text.h"

using namespace yx::render;
using namespace yx::render::fixtures;
using yx::player::StyledText;
using yx::render::detail::Align;
using yx::render::detail::styledParagraphs;

namespace {

TextFormat named(const char* font, double size) {
    TextFormat f;
    f.font = font;
    f.size = size;
    return f;
}

TEST(FieldContent, ParagraphsTakeTheirFirstCharactersFormat) {
    StyledText t;
    t.setPlain(u"ab\rc\r", named("One", 10));
    TextFormat b = named("Two", 20);
    b.bold = true;
    b.color = 0x00FF00;
    t.applyFormat(1, 2, b);
    TextFormat para;
    para.align = yx::format::TextAlign::Center;
    para.leading = 5;
    para.leftMargin = 3;
    t.applyFormat(3, 5, para);

    const auto ps = styledParagraphs(t, named("Other", 12), false);
    ASSERT_EQ(ps.size(), 3u); // the final line break opens an empty last line
    ASSERT_EQ(ps[0].runs.size(), 2u);
    EXPECT_EQ(ps[0].runs[0].text, "a");
    EXPECT_EQ(ps[0].runs[0].style.face, "One");
    EXPECT_EQ(ps[0].runs[0].style.size, 200);
    EXPECT_EQ(ps[0].runs[1].text, "b");
    EXPECT_EQ(ps[0].runs[1].style.face, "Two");
    EXPECT_TRUE(ps[0].runs[1].style.bold);
    EXPECT_EQ(ps[0].runs[1].style.color, (RGBA{0, 255, 0, 255}));
    EXPECT_EQ(ps[0].align, Align::Left);
    ASSERT_EQ(ps[1].runs.size(), 1u);
    EXPECT_EQ(ps[1].runs[0].text, "c");
    EXPECT_EQ(ps[1].align, Align::Center);
    EXPECT_EQ(ps[1].leading, 100);
    EXPECT_EQ(ps[1].leftMargin, 60);
    EXPECT_TRUE(ps[2].runs.empty());
    EXPECT_EQ(ps[2].style.face, "Other"); // past the end: the field's new-text format
}

TEST(FieldContent, EmptyTextAndPasswords) {
    StyledText empty;
    const auto none = styledParagraphs(empty, named("F", 30), false);
    ASSERT_EQ(none.size(), 1u);
    EXPECT_TRUE(none[0].runs.empty());
    EXPECT_EQ(none[0].style.size, 600); // an empty field still has a line's height

    StyledText secret;
    secret.setPlain(u"pw\rx", named("F", 12));
    const auto ps = styledParagraphs(secret, {}, true);
    ASSERT_EQ(ps.size(), 2u);
    EXPECT_EQ(ps[0].runs[0].text, "**");
    EXPECT_EQ(ps[1].runs[0].text, "*");
}

// A square glyph half an em wide per character code, with the given advances.
CompiledFont squares(std::vector<uint16_t> advances) {
    DefineFont f;
    f.id = 1;
    f.version = 2;
    f.name = "Squares";
    Shape glyph;
    StyleChangeRecord start;
    start.moveTo = Point{0, -512};
    start.fillStyle1 = 1;
    glyph.records = {start, StraightEdgeRecord{512, 0}, StraightEdgeRecord{0, 512},
                     StraightEdgeRecord{-512, 0}, StraightEdgeRecord{0, -512}};
    FontLayout layout;
    layout.ascent = 820;
    layout.descent = 205;
    for (size_t i = 0; i < advances.size(); ++i) {
        f.glyphs.push_back(glyph);
        f.codeTable.push_back(uint16_t('a' + i));
    }
    layout.advances = std::move(advances);
    f.layout = layout;
    return compileFont(f, nullptr, 8);
}

QImage drawStyled(const StyledText& t, const CompiledFont& font, bool embed) {
    DefineEditText e;
    e.bounds = {0, 400 * 20, 0, 40 * 20};
    e.useOutlines = embed;
    RenderContext ctx;
    ctx.fontsByName = [&font](const QString& name, bool bold, bool italic) {
        return name == font.name && !bold && !italic ? &font : nullptr;
    };
    QImage img = blank(400, 40);
    QPainter p(&img);
    drawEditText(p, e, styledParagraphs(t, {}, false), QTransform::fromScale(0.05, 0.05), {},
                 ctx, FieldLook{});
    p.end();
    return img;
}

int inkIn(const QImage& img, int x0, int x1) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = x0; x < x1; ++x)
            n += px(img, x, y).alpha() > 128;
    return n;
}

TEST(FieldContent, EmbeddedFontByNameWithUnsignedAdvances) {
    // 'a' advances 33000 units (past the signed 16-bit range): at 10 px, 322 px on.
    const CompiledFont font = squares({33000, 102});
    StyledText t;
    TextFormat f = named("Squares", 10);
    f.bold = f.italic = false;
    t.setPlain(u"aa", f);
    const QImage img = drawStyled(t, font, true);
    EXPECT_GT(inkIn(img, 2, 8), 10);
    EXPECT_GT(inkIn(img, 324, 330), 10);
    EXPECT_EQ(inkIn(img, 10, 320), 0);

    // A style the movie does not embed shows nothing.
    f.bold = true;
    t.setPlain(u"aa", f);
    EXPECT_EQ(inkIn(drawStyled(t, font, true), 0, 400), 0);
}

} // namespace
