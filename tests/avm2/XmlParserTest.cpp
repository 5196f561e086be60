// The E4X markup reader: what it makes of well-formed fragments under each setting, and the
// error number Flash Player gives for each kind of damage.
#include <string>

#include <gtest/gtest.h>

#include "engine/avm2/Value.h"
#include "engine/avm2/xml/XmlParser.h"

namespace yx::avm2::xml {
namespace {

// One token per node: kind, name/value, attributes, and the parent's index.
std::string summary(const ParseResult& r) {
    std::string out;
    for (const ParsedNode& n : r.nodes) {
        if (!out.empty()) out += ' ';
        switch (n.kind) {
        case NodeKind::Element: out += "E(" + toUtf8(n.name) + ")"; break;
        case NodeKind::Text: out += "T(" + toUtf8(n.value) + ")"; break;
        case NodeKind::CData: out += "C(" + toUtf8(n.value) + ")"; break;
        case NodeKind::Comment: out += "M(" + toUtf8(n.value) + ")"; break;
        case NodeKind::Instruction: out += "P(" + toUtf8(n.name) + "|" + toUtf8(n.value) + ")"; break;
        }
        for (const ParsedAttr& a : n.attrs) out += "[" + toUtf8(a.name) + "=" + toUtf8(a.value) + "]";
        out += "@" + std::to_string(n.parent);
    }
    return out;
}

enum Flags { Defaults = 0, KeepComments = 1, KeepInstructions = 2, KeepWhitespace = 4 };

ParseResult run(const std::string& text, int flags) {
    ParseOptions o;
    o.ignoreComments = !(flags & KeepComments);
    o.ignoreInstructions = !(flags & KeepInstructions);
    o.ignoreWhitespace = !(flags & KeepWhitespace);
    return parse(fromUtf8(text), o);
}

struct Good {
    const char* name;
    const char* text;
    int flags;
    const char* expected;
};

class WellFormed : public ::testing::TestWithParam<Good> {};

TEST_P(WellFormed, ReadsNodesInDocumentOrder) {
    ParseResult r = run(GetParam().text, GetParam().flags);
    ASSERT_EQ(r.error, 0);
    EXPECT_EQ(summary(r), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WellFormed,
    ::testing::Values(
        Good{"ElementAttributeText", "<a x=\"1\" y='two'>hi</a>", Defaults, "E(a)[x=1][y=two]@-1 T(hi)@0"},
        Good{"Fragment", "<a/><b/>text", Defaults, "E(a)@-1 E(b)@-1 T(text)@-1"},
        Good{"Nesting", "<a><b><c/></b><d/></a>", Defaults, "E(a)@-1 E(b)@0 E(c)@1 E(d)@0"},
        Good{"PredefinedAndCharacterReferences", "<a>&lt;&gt;&amp;&quot;&apos;&#65;&#x42;&#x1F600;</a>", Defaults,
             "E(a)@-1 T(<>&\"'AB\xF0\x9F\x98\x80)@0"},
        Good{"UnknownReferencesStayAsWritten", "<a>A &&amp; B &foo; &#xZZ;</a>", Defaults,
             "E(a)@-1 T(A &&amp; B &foo; &#xZZ;)@0"},
        Good{"ReferencesInAttributes", "<a t=\"&lt;&#9;\"/>", Defaults, "E(a)[t=<\t]@-1"},
        Good{"CDataIsKeptWhole", "<a><![CDATA[ <x> & ]]></a>", Defaults, "E(a)@-1 C( <x> & )@0"},
        Good{"BlankCDataSurvivesIgnoreWhitespace", "<a><![CDATA[\t]]></a>", Defaults, "E(a)@-1 C(\t)@0"},
        Good{"CommentsIgnored", "<a><!-- c --></a>", Defaults, "E(a)@-1"},
        Good{"CommentsKept", "<a><!-- c --></a>", KeepComments, "E(a)@-1 M( c )@0"},
        Good{"InstructionsIgnored", "<a><?pi body?></a>", Defaults, "E(a)@-1"},
        Good{"InstructionsKept", "<a><?pi some body?></a>", KeepInstructions, "E(a)@-1 P(pi|some body)@0"},
        Good{"InstructionWithoutTarget", "<? free text ?>", KeepInstructions, "P(|free text )@-1"},
        Good{"DeclarationAlwaysSkipped", "<?xml version=\"1.0\"?><r/>", KeepInstructions, "E(r)@-1"},
        Good{"DoctypeSkipped", "<!DOCTYPE r [<!ENTITY e \"x\">]><r/>", Defaults, "E(r)@-1"},
        Good{"WhitespaceTrimmedAndBlankDropped", "<a>  hi  <b/>\n </a>", Defaults, "E(a)@-1 T(hi)@0 E(b)@0"},
        Good{"WhitespaceKept", "<a>  hi  <b/>\n </a>", KeepWhitespace, "E(a)@-1 T(  hi  )@0 E(b)@0 T(\n )@0"},
        Good{"PrefixedNamesAsWritten", "<p:a xmlns:p=\"u\" p:x=\"1\"/>", Defaults, "E(p:a)[xmlns:p=u][p:x=1]@-1"},
        Good{"EndTagIgnoresWhatFollowsTheName", "<a></a hello=\"world\"><b></b/><c></c\t>", Defaults,
             "E(a)@-1 E(b)@-1 E(c)@-1"}),
    [](const auto& info) { return std::string(info.param.name); });

struct Bad {
    const char* name;
    const char* text;
    int error;
};

class Malformed : public ::testing::TestWithParam<Bad> {};

TEST_P(Malformed, GivesFlashPlayersErrorAndNoNodes) {
    ParseResult r = run(GetParam().text, KeepComments | KeepInstructions);
    EXPECT_EQ(r.error, GetParam().error);
    EXPECT_TRUE(r.nodes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Malformed,
    ::testing::Values(Bad{"Unclosed", "<a>", 1085}, Bad{"UnclosedInner", "<a><b></a>", 1085},
                      Bad{"WrongEndTag", "<a></b>", 1085}, Bad{"EndTagCase", "<a></A>", 1085},
                      Bad{"StrayEndTag", "</a>", 1088}, Bad{"UnterminatedAttribute", "<a x=\"1>", 1095},
                      Bad{"UnquotedAttribute", "<a x=1/>", 1090}, Bad{"AttributeWithoutValue", "<a x/>", 1090},
                      Bad{"DuplicateAttribute", "<a x=\"1\" x=\"2\"/>", 1104},
                      Bad{"UnterminatedComment", "<a><!-- x", 1094}, Bad{"UnterminatedCData", "<a><![CDATA[x", 1091},
                      Bad{"UnterminatedDeclaration", "<?xml version", 1092},
                      Bad{"UnterminatedInstruction", "<?pi x", 1097}, Bad{"UnterminatedDoctype", "<!DOCTYPE r [", 1093},
                      Bad{"UnterminatedStartTag", "<a", 1096}, Bad{"EmptyPrefix", "<:x>hi</x>", 1084},
                      Bad{"EmptyAttributePrefix", "<x :ns='a'/>", 1084}, Bad{"NoName", "< a/>", 1090}),
    [](const auto& info) { return std::string(info.param.name); });

// The reader keeps a stack of its own: depth costs memory, never native stack.
TEST(XmlParserDepth, VeryDeepDocumentsParseWithoutRecursion) {
    std::string text;
    const int depth = 200000;
    for (int i = 0; i < depth; ++i) text += "<a>";
    for (int i = 0; i < depth; ++i) text += "</a>";
    ParseResult r = run(text, Defaults);
    ASSERT_EQ(r.error, 0);
    ASSERT_EQ(r.nodes.size(), size_t(depth));
    EXPECT_EQ(r.nodes.back().parent, depth - 2);
}

TEST(XmlParserDepth, UnclosedDeepDocumentNamesTheInnermostElement) {
    std::string text;
    for (int i = 0; i < 100000; ++i) text += "<a>";
    text += "<b>";
    ParseResult r = run(text, Defaults);
    EXPECT_EQ(r.error, 1085);
    EXPECT_EQ(toUtf8(r.arg1), "b");
}

TEST(XmlParserLimits, ThousandsOfAttributesAndADuplicateAtTheEnd) {
    std::string text = "<a";
    for (int i = 0; i < 50000; ++i) text += " n" + std::to_string(i) + "=\"v\"";
    ParseResult ok = run(text + "/>", Defaults);
    ASSERT_EQ(ok.error, 0);
    EXPECT_EQ(ok.nodes[0].attrs.size(), 50000u);
    ParseResult dup = run(text + " n7=\"again\"/>", Defaults);
    EXPECT_EQ(dup.error, 1104);
    EXPECT_EQ(toUtf8(dup.arg1), "n7");
}

TEST(XmlNames, NCNameRules) {
    EXPECT_TRUE(isNCName(u"a"));
    EXPECT_TRUE(isNCName(u"_a-b.c9"));
    EXPECT_TRUE(isNCName(u"\u00e9t\u00e9"));
    EXPECT_FALSE(isNCName(u""));
    EXPECT_FALSE(isNCName(u"9a"));
    EXPECT_FALSE(isNCName(u"-a"));
    EXPECT_FALSE(isNCName(u"a:b"));
    EXPECT_FALSE(isNCName(u"a b"));
    EXPECT_FALSE(isNCName(u"@a"));
}

} // namespace
} // namespace yx::avm2::xml
