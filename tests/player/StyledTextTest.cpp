// Styled text of dynamic fields: the HTML subset read into formatted runs and written back
// the way Flash Player's htmlText showed it, and edits that keep formats where they were.
#include <gtest/gtest.h>

#include "engine/player/StyledText.h"

using namespace yx::player;

namespace {

TextFormat base() {
    TextFormat f;
    f.font = "Times New Roman";
    f.size = 12.0;
    f.color = 0u;
    f.bold = f.italic = f.underline = f.bullet = f.kerning = false;
    f.url = f.target = std::string();
    f.align = TextAlign::Left;
    f.leftMargin = f.rightMargin = f.indent = f.blockIndent = f.leading = 0.0;
    f.letterSpacing = 0.0;
    f.tabStops = std::vector<double>{};
    return f;
}

const char* const kFont = "<FONT FACE=\"Times New Roman\" SIZE=\"12\" COLOR=\"#000000\" "
                          "LETTERSPACING=\"0\" KERNING=\"0\">";

struct HtmlCase {
    const char* name;
    const char* html;
    const char* text;     // UTF-8, \r between paragraphs
    std::string expected; // htmlText written back
};
std::ostream& operator<<(std::ostream& os, const HtmlCase& c) { return os << c.name; }
class HtmlRoundTrip : public ::testing::TestWithParam<HtmlCase> {};

TEST_P(HtmlRoundTrip, ReadsAndWritesFlashForm) {
    StyledText t;
    // A single-line field of SWF 6, where paragraphs still break lines.
    t.setHtml(GetParam().html, base(), false, false, 6);
    EXPECT_EQ(toUtf8(t.text()), GetParam().text);
    EXPECT_EQ(t.html(), GetParam().expected);
}

const std::string P = "<P ALIGN=\"LEFT\">";
const HtmlCase kHtml[] = {
    {"Plain", "hello", "hello", P + kFont + "hello</FONT></P>"},
    {"Paragraphs", "<p>a</p><p align='center'>b</p>", "a\rb",
     P + kFont + "a</FONT></P><P ALIGN=\"CENTER\">" + kFont + "b</FONT></P>"},
    {"BreakAndEntities", "a<br>&lt;&amp;&quot;&#65;", "a\r<&\"A",
     P + kFont + "a</FONT></P>" + P + kFont + "&lt;&amp;&quot;A</FONT></P>"},
    {"StylesNestInOrder", "<u><i><b>x</b></i></u>", "x", P + kFont + "<B><I><U>x</U></I></B></FONT></P>"},
    {"FontChangeNests", "a<font color='#ff0000' size='+2'>b</font>c", "abc",
     P + kFont + "a<FONT SIZE=\"14\" COLOR=\"#FF0000\">b</FONT>c</FONT></P>"},
    {"LinkAndTextFormat", "<textformat leftmargin='5' leading='2'><a href='u' target='t'>l</a></textformat>", "l",
     "<TEXTFORMAT LEFTMARGIN=\"5\" LEADING=\"2\">" + P + kFont +
         "<A HREF=\"u\" TARGET=\"t\">l</A></FONT></P></TEXTFORMAT>"},
    {"ListItem", "<li>x</li>", "x", std::string("<LI>") + kFont + "x</FONT></LI>"},
    {"UnknownTagsKeepText", "<blink>x</blink><p", "x", P + kFont + "x</FONT></P>"},
    {"Empty", "", "", ""},
};
INSTANTIATE_TEST_SUITE_P(Text, HtmlRoundTrip, ::testing::ValuesIn(kHtml),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(StyledText, SingleLineParagraphsAndBareWhiteSpaceByVersion) {
    // From SWF 7 a single-line field keeps paragraphs on one line; up to SWF 7 white space
    // alone between tags is dropped; kerning is read from SWF 8.
    const char* html = "<p>a</p> <p>b</p> <font kerning='1'>c</font>";
    struct Case {
        int version;
        bool multiline;
        const char* text;
    };
    for (const Case c : {Case{6, false, "a\rb\rc"}, Case{7, false, "abc"},
                         Case{8, false, "a b c"}}) {
        StyledText t;
        t.setHtml(html, base(), false, c.multiline, c.version);
        EXPECT_EQ(toUtf8(t.text()), c.text) << c.version << c.multiline;
        EXPECT_EQ(t.formatAt(t.size() - 1, base()).kerning, c.version >= 8) << c.version;
    }
}

TEST(StyledText, FormatsFollowEdits) {
    StyledText t;
    t.setPlain(toUtf16("hello world"), base());
    TextFormat bold;
    bold.bold = true;
    t.applyFormat(6, 11, bold);
    EXPECT_EQ(t.spans().size(), 2u);
    EXPECT_FALSE(t.formatOver(0, 11).bold.has_value()); // varies over the range
    EXPECT_EQ(t.formatOver(6, 11).bold, true);

    // Replacing across the boundary: the inserted text takes the given format, the rest
    // keeps its own.
    t.replace(4, 8, u"-", base());
    EXPECT_EQ(toUtf8(t.text()), "hell-rld");
    EXPECT_EQ(t.formatAt(0, base()).bold, false);
    EXPECT_EQ(t.formatAt(5, base()).bold, true);
    size_t total = 0;
    for (const auto& s : t.spans()) total += s.length;
    EXPECT_EQ(total, t.size());

    // Out-of-range edits are clamped, not fatal.
    t.replace(100, 200, u"!", base());
    t.applyFormat(50, 10, bold);
    EXPECT_EQ(toUtf8(t.text()), "hell-rld!");
}

TEST(StyledText, Utf16RoundTripOutsideBmp) {
    const std::string s = "a\xF0\x9F\x98\x80z"; // a U+1F600 z
    const std::u16string u = toUtf16(s);
    EXPECT_EQ(u.size(), 4u);
    EXPECT_EQ(toUtf8(u), s);
    EXPECT_EQ(toUtf16("\xE2\x82"), u"\u00E2\u0082"); // truncated sequence: bytes kept
}

} // namespace
