// TextField.StyleSheet over bytecode: how the CSS reader splits names and values, and when
// it rejects a whole text.
#include "TestUtil.h"

#include <gtest/gtest.h>

using namespace yx::avm1;
using namespace yx::avm1::testing;

namespace {

struct CssCase {
    const char* name;
    const char* css;
    const char* selector;
    const char* property;
    const char* expected; // parseCSS's answer, then the property's value
};
std::ostream& operator<<(std::ostream& os, const CssCase& c) { return os << c.name; }
class StyleSheetCss : public ::testing::TestWithParam<CssCase> {};

TEST_P(StyleSheetCss, ParsesAsThePlayer) {
    const CssCase& c = GetParam();
    Asm a;
    a.push("ss").push(0).push("TextField").op(Op::GetVariable).push("StyleSheet");
    a.op(Op::NewMethod).op(Op::SetVariable);
    a.push(c.css).push(1).push("ss").op(Op::GetVariable).push("parseCSS").op(Op::CallMethod);
    a.op(Op::Trace);
    a.push(c.selector).push(1).push("ss").op(Op::GetVariable).push("getStyle").op(Op::CallMethod);
    a.push(c.property).op(Op::GetMember).op(Op::Trace);
    EXPECT_EQ(run(a, 8), c.expected);
}

const CssCase kCssCases[] = {
    {"ValueKeepsSpacesBeforeTheBrace", "one { kerning: 5 }", "one", "kerning", "true\n5 \n"},
    {"SelectorList", "a, b { color: red; }", "b", "color", "true\nred\n"},
    {"DashedNamesAreCamelCased", "k{font-size:12px;}", "k", "fontSize", "true\n12px\n"},
    {"NameKeepsTrailingSpaces", "k {  p  :  v  }", "k", "p  ", "true\nv  \n"},
    {"NameRunsToTheColon", "a{name}b{:value}", "a", "name}b{", "true\nvalue\n"},
    {"MayEndAfterASemicolon", "a{key:;", "a", "key", "true\n\n"},
    {"SpaceInSelectorRejectsAll", "long key { kerning: 5 }", "long", "kerning", "false\nundefined\n"},
    {"SpaceInNameRejectsAll", "k {a b: v}", "k", "a", "false\nundefined\n"},
    {"UnfinishedValueRejectsAll", "a{key:value", "a", "key", "false\nundefined\n"},
    {"TrailingTextRejectsAll", "one { color: blue; }; junk", "one", "color", "false\nundefined\n"},
};
INSTANTIATE_TEST_SUITE_P(StyleSheet, StyleSheetCss, ::testing::ValuesIn(kCssCases),
                         [](const auto& i) { return std::string(i.param.name); });

} // namespace
