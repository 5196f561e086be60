// Text by movie version on the real player: what a field bound to a variable shows when the
// variable is undefined, and how SWF 5 movies' 8-bit text is read with the user's code page.
#include <gtest/gtest.h>

#include "Assembler.h"
#include "Fixtures.h"
#include "engine/avm1/Vm.h"
#include "engine/avm1/bridge/Avm1Engine.h"
#include "engine/format/Strings.h"
#include "engine/player/EditText.h"

namespace yx::avm1::bridge {
namespace {

using namespace yx::format;
using yx::avm1::testing::Asm;
using yx::avm1::testing::Op;
using yx::player::testing::movie;
using yx::player::testing::place;
using yx::player::testing::TraceLog;

struct Stage {
    std::vector<std::string> traces;
    player::Player p;
    explicit Stage(std::vector<uint8_t> file) {
        p.backends().setLog(std::make_unique<TraceLog>(traces));
        p.setScriptEngine(makeAvm1Engine(p));
        p.load(std::move(file));
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) p.advanceFrame();
    }
};

DefineEditText boundField(uint16_t id, const std::string& variable, const std::string& text) {
    DefineEditText e;
    e.id = id;
    e.bounds = {0, 2000, 0, 400};
    e.hasText = !text.empty();
    e.initialText = text;
    e.variableName = variable;
    return e;
}

PlaceObject placeNamed(int depth, uint16_t id, const std::string& name) {
    PlaceObject p = place(depth, id);
    p.name = name;
    return p;
}

std::string shownText(player::Player& p, const std::string& name) {
    player::DisplayObject* o = p.root()->childByName(name, true);
    return o && o->asEditText() ? o->asEditText()->text() : "<no field>";
}

// A field bound to "v" shows "old", then the script sets v to the value the case pushes.
struct UndefinedCase {
    uint8_t version;
    bool setUndefined; // v = undefined; otherwise v is deleted (absent)
    std::string shown;
};

class BoundFieldUndefined : public ::testing::TestWithParam<UndefinedCase> {};

TEST_P(BoundFieldUndefined, ShowsWhatTheVersionShows) {
    const auto c = GetParam();
    Asm one;
    one.push({"v", "old"}).op(Op::SetVariable);
    Asm two;
    if (c.setUndefined)
        two.push("v").push(yx::avm1::testing::Undef{}).op(Op::SetVariable);
    else
        two.push("v").op(Op::Delete2).op(Op::Pop);
    DoAction a1{one.finish()}, a2{two.finish()};
    Stage s(movie({boundField(1, "v", "")}, {{placeNamed(1, 1, "tf"), a1}, {a2}, {}}, 24,
                  c.version));
    s.frames(1);
    s.p.advanceTime(0);
    EXPECT_EQ(shownText(s.p, "tf"), "old");
    s.frames(1);
    s.p.advanceTime(0);
    EXPECT_EQ(shownText(s.p, "tf"), c.shown);
}

INSTANTIATE_TEST_SUITE_P(Versions, BoundFieldUndefined,
                         ::testing::Values(UndefinedCase{5, true, ""}, UndefinedCase{6, true, ""},
                                           UndefinedCase{7, true, "undefined"},
                                           UndefinedCase{8, true, "undefined"},
                                           UndefinedCase{10, true, "undefined"},
                                           // an absent variable leaves the field alone
                                           UndefinedCase{6, false, "old"},
                                           UndefinedCase{8, false, "old"}));

// The same bytes read under each locale's code page: the field's initial text and a string
// pushed by the script of a SWF 5 movie.
struct CodePageCase {
    const char* locale;
    std::string bytes;
    std::string utf8;
};

class LegacyText : public ::testing::TestWithParam<CodePageCase> {
protected:
    void TearDown() override { setLegacyCodePage(codePageForLocale("en_US")); }
};

TEST_P(LegacyText, Swf5TextIsReadInTheUsersCodePage) {
    const auto c = GetParam();
    setLegacyCodePage(codePageForLocale(c.locale));
    Asm a;
    a.push(c.bytes).op(Op::Trace);
    a.push("tf.text").op(Op::GetVariable).op(Op::Trace);
    Stage s(movie({boundField(1, "", c.bytes)}, {{placeNamed(1, 1, "tf"), DoAction{a.finish()}}},
                  24, 5));
    s.frames(1);
    EXPECT_EQ(s.traces, (std::vector<std::string>{c.utf8, c.utf8}));
}

INSTANTIATE_TEST_SUITE_P(
    Locales, LegacyText,
    ::testing::Values(
        CodePageCase{"zh_CN.UTF-8", "\xD6\xD0\xCE\xC4", "中文"},     // GBK
        CodePageCase{"zh_SG", "\xD6\xD0\xCE\xC4", "中文"},           // GBK
        CodePageCase{"C", "\xD6\xD0\xCE\xC4", "中文"},               // no language: GBK
        CodePageCase{"zh_TW.UTF-8", "\xA4\xA4\xA4\xE5", "中文"},     // Big5
        CodePageCase{"zh_HK", "\xA4\xA4\xA4\xE5", "中文"},           // Big5
        CodePageCase{"ja_JP.UTF-8", "\x93\xFA\x96\x7B", "日本"},     // Shift-JIS
        CodePageCase{"ko_KR.UTF-8", "\xC7\xD1\xB1\xB9", "한국"},     // EUC-KR
        CodePageCase{"fr_FR.UTF-8", "\xE9t\xE9 \x80", "été €"},      // Windows-1252
        CodePageCase{"de_DE@euro", "\xC4\xD6\xDC\xDF", "ÄÖÜß"},      // Windows-1252
        CodePageCase{"pl_PL", "\xB9\xEA\x9C", "ąęś"},                // Windows-1250
        CodePageCase{"ru_RU.UTF-8", "\xCC\xE8\xF0", "Мир"},          // Windows-1251
        CodePageCase{"sr_RS@latin", "\x9A\x9E", "šž"},               // Windows-1250
        CodePageCase{"el_GR", "\xE1\xE2\xE3", "αβγ"},                // Windows-1253
        CodePageCase{"tr_TR", "\xFE\xF0\xFD", "şğı"},                // Windows-1254
        CodePageCase{"he_IL", "\xF9\xEC\xE5\xED", "שלום"},           // Windows-1255
        CodePageCase{"ar_EG", "\xC7\xE1", "ال"},                     // Windows-1256
        CodePageCase{"lt_LT", "\xE0\xE8", "ąč"},                     // Windows-1257
        CodePageCase{"vi_VN", "\xF5", "ơ"},                          // Windows-1258
        CodePageCase{"th_TH", "\xA1\xA2", "กข"},                     // Windows-874
        CodePageCase{"en_US", "plain", "plain"}));                   // ASCII as it is

TEST(LegacyText, Swf6TextStaysUtf8WhateverTheLocale) {
    setLegacyCodePage(codePageForLocale("zh_CN"));
    Asm a;
    a.push("été").op(Op::Trace);
    Stage s(movie({}, {{DoAction{a.finish()}}}, 24, 6));
    s.frames(1);
    setLegacyCodePage(codePageForLocale("en_US"));
    EXPECT_EQ(s.traces, (std::vector<std::string>{"été"}));
}

} // namespace
} // namespace yx::avm1::bridge
