// JSON on assembled bytecode: text read back and written out again (with indentation and
// replacers), refused input, and the errors Flash Player raises.
#include <string>

#include <gtest/gtest.h>

#include "VmTestUtil.h"

namespace yx::avm2::test {
namespace {

// trace(<expr>) with expr built by `emit`; an uncaught error's trace is returned instead.
std::string traceOf(const std::function<void(AbcBuilder&, CodeBuilder&)>& emit) {
    AbcBuilder b;
    CodeBuilder c;
    uint32_t trace = b.publicName("trace");
    c.op(ops::getlocal0).op(ops::pushscope).op(ops::findpropstrict, trace);
    emit(b, c);
    c.op(ops::callpropvoid, trace, 1).op(ops::returnvoid);
    Vm vm;
    vm.swfVersion = 13;
    auto r = runAbc(AbcBuilder::scriptOnly(b, c, 16), &vm);
    EXPECT_TRUE(r.loaded) << r.error;
    if (!r.trace.empty() && r.trace.back() == '\n') r.trace.pop_back();
    return r.trace;
}

void pushJson(AbcBuilder& b, CodeBuilder& c) { c.op(ops::getlex, b.publicName("JSON")); }
void parse(AbcBuilder& b, CodeBuilder& c, const std::string& text) {
    pushJson(b, c);
    c.op(ops::pushstring, b.string(text)).op(ops::callproperty, b.publicName("parse"), 1);
}

struct RoundTrip {
    const char* name;
    const char* text;
    std::function<void(AbcBuilder&, CodeBuilder&)> space; // null: no space argument
    const char* expected;
};

class JsonRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// JSON.stringify(JSON.parse(text), null, space)
TEST_P(JsonRoundTrip, WritesWhatItRead) {
    const RoundTrip& p = GetParam();
    std::string out = traceOf([&](AbcBuilder& b, CodeBuilder& c) {
        pushJson(b, c);
        parse(b, c, p.text);
        c.op(ops::pushnull);
        if (p.space) p.space(b, c);
        c.op(ops::callproperty, b.publicName("stringify"), p.space ? 3u : 2u);
    });
    EXPECT_EQ(out, p.expected);
}

auto spaceInt(int n) { return [n](AbcBuilder& b, CodeBuilder& c) { c.op(ops::pushint, b.intConst(n)); }; }
auto spaceStr(std::string s) { return [s](AbcBuilder& b, CodeBuilder& c) { c.op(ops::pushstring, b.string(s)); }; }

INSTANTIATE_TEST_SUITE_P(
    Values, JsonRoundTrip,
    ::testing::Values(
        RoundTrip{"Compact", R"( {"a" : [1, 2, {"b": null}], "c": "x", "d": true} )", nullptr,
                  R"({"a":[1,2,{"b":null}],"c":"x","d":true})"},
        RoundTrip{"TwoSpaces", R"({"a":[1,{}],"b":[]})", spaceInt(2),
                  "{\n  \"a\": [\n    1,\n    {}\n  ],\n  \"b\": []\n}"},
        RoundTrip{"SpaceCappedAtTen", R"([1])", spaceInt(25), "[\n          1\n]"},
        RoundTrip{"SpaceBelowOneIsNone", R"([1,2])", spaceInt(0), "[1,2]"},
        RoundTrip{"StringGapFirstTenChars", R"([1])", spaceStr("abcdefghijkl"), "[\nabcdefghij1\n]"},
        RoundTrip{"Escapes", R"(["\u0001\n\"\\\/\u00e9"])", nullptr, "[\"\\u0001\\n\\\"\\\\/\xC3\xA9\"]"},
        RoundTrip{"Numbers", R"([-0.5, 1e21, 1E+2, 0, 1e400])", nullptr, "[-0.5,1e+21,100,0,null]"},
        RoundTrip{"DuplicateKeyLastWins", R"({"a":1,"a":2})", nullptr, R"({"a":2})"},
        RoundTrip{"BareValue", R"( "s" )", nullptr, R"("s")"}),
    [](const auto& info) { return std::string(info.param.name); });

class JsonRefused : public ::testing::TestWithParam<const char*> {};

TEST_P(JsonRefused, IsSyntaxError1132) {
    std::string out = traceOf([&](AbcBuilder& b, CodeBuilder& c) { parse(b, c, GetParam()); });
    EXPECT_NE(out.find("SyntaxError: Error #1132: Invalid JSON parse input."), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(BadText, JsonRefused,
                         ::testing::Values("", "{", "[1,]", "{'a':1}", "01", "1.", "-", "\"\t\"", "tru",
                                           "[1] x", "{\"a\" 1}", "\"\\x\"", "\"\\u12\"", "NaN", "[1,,2]"));

TEST(Json, ReplacerArrayChoosesAndOrdersKeys) {
    std::string out = traceOf([](AbcBuilder& b, CodeBuilder& c) {
        pushJson(b, c);
        parse(b, c, R"({"b":1,"a":2,"c":3})");
        c.op(ops::pushstring, b.string("c")).op(ops::pushstring, b.string("a"));
        c.op(ops::pushstring, b.string("c")).op(ops::pushstring, b.string("zz"));
        c.op(ops::newarray, 4u).op(ops::callproperty, b.publicName("stringify"), 2);
    });
    EXPECT_EQ(out, R"({"c":3,"a":2})");
}

TEST(Json, ReplacerThatIsNeitherFunctionNorArrayIsTypeError1131) {
    std::string out = traceOf([](AbcBuilder& b, CodeBuilder& c) {
        pushJson(b, c);
        c.op(ops::pushint, b.intConst(1)).op(ops::pushundefined);
        c.op(ops::callproperty, b.publicName("stringify"), 2);
    });
    EXPECT_NE(out.find("TypeError: Error #1131"), std::string::npos) << out;
}

TEST(Json, CyclicStructureIsTypeError1129) {
    std::string out = traceOf([](AbcBuilder& b, CodeBuilder& c) {
        uint32_t me = b.publicName("me");
        c.op(ops::newobject, 0u).op(ops::setlocal1);
        c.op(ops::getlocal1).op(ops::getlocal1).op(ops::setproperty, me);
        pushJson(b, c);
        c.op(ops::getlocal1).op(ops::callproperty, b.publicName("stringify"), 1);
    });
    EXPECT_NE(out.find("TypeError: Error #1129"), std::string::npos) << out;
}

TEST(Json, ReviverResultsReplaceValuesAndUndefinedDeletes) {
    // function(k, v) { if (k === "a" || k === "0") return undefined; return v; }
    AbcBuilder b;
    uint32_t fn = b.method(2);
    CodeBuilder f;
    f.op(ops::getlocal1).op(ops::pushstring, b.string("a")).op(ops::strictequals).op(ops::iftrue).s24(10);
    f.op(ops::getlocal1).op(ops::pushstring, b.string("0")).op(ops::strictequals).op(ops::iftrue).s24(2);
    f.op(0xD2 /* getlocal2 */).op(ops::returnvalue);
    f.op(ops::pushundefined).op(ops::returnvalue);
    b.body(fn, 4, 3, 0, 0, f);
    CodeBuilder c;
    uint32_t trace = b.publicName("trace");
    c.op(ops::getlocal0).op(ops::pushscope).op(ops::findpropstrict, trace);
    c.op(ops::getlex, b.publicName("JSON")).op(ops::getlex, b.publicName("JSON"));
    c.op(ops::pushstring, b.string(R"({"a":1,"b":"s","c":[2,"t"]})"));
    c.op(ops::newfunction, fn).op(ops::callproperty, b.publicName("parse"), 2);
    c.op(ops::callproperty, b.publicName("stringify"), 1);
    c.op(ops::callpropvoid, trace, 1).op(ops::returnvoid);
    Vm vm;
    vm.swfVersion = 13;
    auto r = runAbc(AbcBuilder::scriptOnly(b, c, 16), &vm);
    ASSERT_TRUE(r.loaded) << r.error;
    // The dropped array element leaves a hole, written as null.
    EXPECT_EQ(r.trace, "{\"b\":\"s\",\"c\":[null,\"t\"]}\n");
}

TEST(Json, StringifyOfUndefinedIsNull) {
    std::string out = traceOf([](AbcBuilder& b, CodeBuilder& c) {
        pushJson(b, c);
        c.op(ops::pushundefined).op(ops::callproperty, b.publicName("stringify"), 1);
        c.op(ops::pushnull).op(ops::strictequals);
    });
    EXPECT_EQ(out, "true");
}

TEST(Json, MoviesBeforeSwf13DoNotSeeIt) {
    AbcBuilder b;
    CodeBuilder c;
    c.op(ops::getlocal0).op(ops::pushscope).op(ops::findpropstrict, b.publicName("trace"));
    c.op(ops::getlex, b.publicName("JSON")).op(ops::callpropvoid, b.publicName("trace"), 1).op(ops::returnvoid);
    for (int version : {12, 13}) {
        Vm vm;
        vm.swfVersion = version;
        auto r = runAbc(AbcBuilder::scriptOnly(b, c, 16), &vm);
        ASSERT_TRUE(r.loaded) << r.error;
        if (version < 13) EXPECT_NE(r.trace.find("Error #1065"), std::string::npos) << r.trace;
        else EXPECT_EQ(r.trace, "[class JSON]\n");
    }
}

} // namespace
} // namespace yx::avm2::test
