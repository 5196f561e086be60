// Conversions, global functions and comparisons whose results depend on the movie's SWF
// version: each row is a small script and the trace it must give on that version.
#include "TestUtil.h"

#include <functional>
#include <gtest/gtest.h>

using namespace yx::avm1::testing;

namespace {

struct RuleCase {
    const char* name;
    int version;
    std::function<void(Asm&)> code;
    const char* expected;
};

std::ostream& operator<<(std::ostream& os, const RuleCase& c) { return os << c.name; }

class ConversionRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(ConversionRules, Traces) {
    Asm a;
    GetParam().code(a);
    EXPECT_EQ(run(a, GetParam().version), GetParam().expected);
}

std::string caseName(const ::testing::TestParamInfo<RuleCase>& i) { return i.param.name; }

// name(args...) with the arguments pushed last-first, leaving the result on the stack.
void callGlobal(Asm& a, const char* name, std::initializer_list<PushItem> args) {
    std::vector<PushItem> v(args);
    for (auto it = v.rbegin(); it != v.rend(); ++it) a.push(*it);
    a.push({static_cast<int>(v.size()), name}).op(Op::CallFunction);
}

// trace(name(args...))
std::function<void(Asm&)> traceCall(const char* name, std::initializer_list<PushItem> args) {
    std::vector<PushItem> v(args);
    return [name, v](Asm& a) {
        for (auto it = v.rbegin(); it != v.rend(); ++it) a.push(*it);
        a.push({static_cast<int>(v.size()), name}).op(Op::CallFunction).op(Op::Trace);
    };
}

// trace(String(expr)) so the trace action's own printing plays no part.
void traceAsString(Asm& a) { a.push({1, "String"}).op(Op::CallFunction).op(Op::Trace); }

const RuleCase kToStringByVersion[] = {
    {"UndefinedIsEmptyInSwf5", 5, traceCall("String", {Undef{}}), "\n"},
    {"UndefinedIsEmptyInSwf6", 6, traceCall("String", {Undef{}}), "\n"},
    {"UndefinedIsWordInSwf7", 7, traceCall("String", {Undef{}}), "undefined\n"},
    {"UndefinedIsWordInSwf10", 10, traceCall("String", {Undef{}}), "undefined\n"},
    {"NullIsWordInSwf6", 6, traceCall("String", {Null{}}), "null\n"},
    {"BooleanWordsInSwf5", 5, traceCall("String", {true}), "true\n"},
    {"NoArgumentIsEmpty", 7, traceCall("String", {}), "\n"},
    {"ObjectWithoutToString", 7, [](Asm& a) {
         a.push({0, "Object"}).op(Op::NewObject).push("o").op(Op::StackSwap).op(Op::SetVariable);
         a.push("o").op(Op::GetVariable).push({"toString", Undef{}}).op(Op::SetMember);
         a.push("o").op(Op::GetVariable); traceAsString(a);
     }, "[type Object]\n"},
    {"ConcatUndefinedSwf6", 6, [](Asm& a) { a.push({"a", Undef{}}).op(Op::Add2).op(Op::Trace); }, "a\n"},
    {"ConcatUndefinedSwf7", 7, [](Asm& a) { a.push({"a", Undef{}}).op(Op::Add2).op(Op::Trace); }, "aundefined\n"},
    {"StringAddUndefinedSwf6", 6, [](Asm& a) { a.push({"a", Undef{}}).op(Op::StringAdd).op(Op::Trace); }, "a\n"},
    {"StringAddUndefinedSwf7", 7, [](Asm& a) { a.push({"a", Undef{}}).op(Op::StringAdd).op(Op::Trace); }, "aundefined\n"},
    {"NumbersPrintWithFifteenDigits", 7, [](Asm& a) { a.push(2.0 / 3).op(Op::ToString).op(Op::Trace); }, "0.666666666666667\n"},
    {"NegativeZeroPrintsZero", 7, [](Asm& a) { a.push({0, -1}).op(Op::Multiply); traceAsString(a); }, "0\n"},
    {"LargeNumbersUseExponent", 7, [](Asm& a) { a.push(1e15).op(Op::ToString).op(Op::Trace); }, "1e+15\n"},
};
INSTANTIATE_TEST_SUITE_P(ToString, ConversionRules, ::testing::ValuesIn(kToStringByVersion), caseName);

const RuleCase kToNumberByVersion[] = {
    {"UndefinedIsZeroInSwf6", 6, traceCall("Number", {Undef{}}), "0\n"},
    {"UndefinedIsNaNInSwf7", 7, traceCall("Number", {Undef{}}), "NaN\n"},
    {"NullIsZeroInSwf6", 6, traceCall("Number", {Null{}}), "0\n"},
    {"NullIsNaNInSwf7", 7, traceCall("Number", {Null{}}), "NaN\n"},
    {"NoArgumentIsZero", 7, traceCall("Number", {}), "0\n"},
    {"BooleansAreOneAndZero", 6, [](Asm& a) {
         callGlobal(a, "Number", {true}); a.op(Op::Trace);
         callGlobal(a, "Number", {false}); a.op(Op::Trace);
     }, "1\n0\n"},
    {"HexTextFromSwf6", 6, traceCall("Number", {"0x10"}), "16\n"},
    {"HexTextIsNaNInSwf5", 5, traceCall("Number", {"0x10"}), "NaN\n"},
    {"OctalTextFromSwf6", 6, traceCall("Number", {"-017"}), "-15\n"},
    {"OctalTextIsDecimalInSwf5", 5, traceCall("Number", {"017"}), "17\n"},
    {"TrailingJunkIsNaN", 7, traceCall("Number", {"12px"}), "NaN\n"},
    {"AddUndefinedSwf6", 6, [](Asm& a) { a.push({1, Undef{}}).op(Op::Add2).op(Op::Trace); }, "1\n"},
    {"AddUndefinedSwf7", 7, [](Asm& a) { a.push({1, Undef{}}).op(Op::Add2).op(Op::Trace); }, "NaN\n"},
    {"MultiplyNullSwf6", 6, [](Asm& a) { a.push({3, Null{}}).op(Op::Multiply).op(Op::Trace); }, "0\n"},
    {"MultiplyNullSwf7", 7, [](Asm& a) { a.push({3, Null{}}).op(Op::Multiply).op(Op::Trace); }, "NaN\n"},
    {"ObjectWithoutValueOfIsNaN", 7, [](Asm& a) {
         a.push({0, "Object"}).op(Op::NewObject).op(Op::ToNumber).op(Op::Trace);
     }, "NaN\n"},
    {"Swf4JunkTextIsZero", 4, [](Asm& a) { a.push({"x", 1}).op(Op::Add).op(Op::Trace); }, "1\n"},
    {"Swf4LeadingNumberCounts", 4, [](Asm& a) { a.push({"3x", 1}).op(Op::Add).op(Op::Trace); }, "4\n"},
};
INSTANTIATE_TEST_SUITE_P(ToNumber, ConversionRules, ::testing::ValuesIn(kToNumberByVersion), caseName);

const RuleCase kParse[] = {
    {"ParseIntRadixOneIsNaN", 7, traceCall("parseInt", {"12", 1}), "NaN\n"},
    {"ParseIntRadix37IsNaN", 7, traceCall("parseInt", {"12", 37}), "NaN\n"},
    {"ParseIntRadix36", 7, traceCall("parseInt", {"zz", 36}), "1295\n"},
    {"ParseIntStopsAtBadDigit", 7, traceCall("parseInt", {"129", 2}), "1\n"},
    {"ParseIntLeadingSpaceAndSign", 7, traceCall("parseInt", {"  -42abc"}), "-42\n"},
    {"ParseIntEmptyIsNaN", 7, traceCall("parseInt", {""}), "NaN\n"},
    {"ParseIntHexPrefix", 6, traceCall("parseInt", {"0xff"}), "255\n"},
    {"ParseIntHexPrefixUpper", 6, traceCall("parseInt", {"0XFF"}), "255\n"},
    {"ParseIntOctalPrefix", 6, traceCall("parseInt", {"017"}), "15\n"},
    {"ParseIntOctalWithRadix10", 6, traceCall("parseInt", {"017", 10}), "17\n"},
    {"ParseIntInfinityIsNaN", 7, traceCall("parseInt", {"Infinity"}), "NaN\n"},
    {"ParseIntNumberArgument", 7, traceCall("parseInt", {12.9}), "12\n"},
    {"ParseFloatLeadingSpace", 7, traceCall("parseFloat", {"  1.5e3x"}), "1500\n"},
    {"ParseFloatLeadingDot", 7, traceCall("parseFloat", {"-.5"}), "-0.5\n"},
    {"ParseFloatBareExponentIsNaN", 7, traceCall("parseFloat", {"e5"}), "NaN\n"},
    {"ParseFloatIncompleteExponent", 7, traceCall("parseFloat", {"2e"}), "2\n"},
    {"ParseFloatHexReadsZero", 7, traceCall("parseFloat", {"0x10"}), "0\n"},
    {"ParseFloatEmptyIsNaN", 7, traceCall("parseFloat", {""}), "NaN\n"},
    {"ParseFloatUndefinedIsNaN", 6, traceCall("parseFloat", {Undef{}}), "NaN\n"},
    {"IsNaNOfText", 7, traceCall("isNaN", {"abc"}), "true\n"},
    {"IsFiniteOfInfinity", 7, [](Asm& a) {
         a.push({1, 0}).op(Op::Divide);
         a.push({1, "isFinite"}).op(Op::CallFunction).op(Op::Trace);
     }, "false\n"},
};
INSTANTIATE_TEST_SUITE_P(Parse, ConversionRules, ::testing::ValuesIn(kParse), caseName);

// new Error(args...).toString()
std::function<void(Asm&)> errorText(std::initializer_list<PushItem> args) {
    std::vector<PushItem> v(args);
    return [v](Asm& a) {
        for (auto it = v.rbegin(); it != v.rend(); ++it) a.push(*it);
        a.push({static_cast<int>(v.size()), "Error"}).op(Op::NewObject);
        a.push({0}).op(Op::StackSwap).push("toString").op(Op::CallMethod).op(Op::Trace);
    };
}

const RuleCase kError[] = {
    {"DefaultMessageIsError", 7, errorText({}), "Error\n"},
    {"MessageIsTheText", 7, errorText({"bad"}), "bad\n"},
    {"UndefinedMessageKeepsTheDefault", 7, errorText({Undef{}}), "Error\n"},
    {"NumberMessage", 7, errorText({3}), "3\n"},
    {"PrototypeNameAndMessage", 7, [](Asm& a) {
         a.push("Error").op(Op::GetVariable).push("prototype").op(Op::GetMember);
         a.op(Op::PushDuplicate).push("name").op(Op::GetMember).op(Op::Trace);
         a.push("message").op(Op::GetMember).op(Op::Trace);
     }, "Error\nError\n"},
};
INSTANTIATE_TEST_SUITE_P(Error, ConversionRules, ::testing::ValuesIn(kError), caseName);

const RuleCase kCompare[] = {
    {"NumericTextAgainstNumber", 7, [](Asm& a) { a.push({"10", 9}).op(Op::Less2).op(Op::Trace); }, "false\n"},
    {"TextAgainstText", 7, [](Asm& a) { a.push({"10", "9"}).op(Op::Less2).op(Op::Trace); }, "true\n"},
    {"UndefinedLessSwf6", 6, [](Asm& a) { a.push({Undef{}, 1}).op(Op::Less2).op(Op::Trace); }, "true\n"},
    {"UndefinedLessSwf7", 7, [](Asm& a) { a.push({Undef{}, 1}).op(Op::Less2).op(Op::Trace); }, "undefined\n"},
    {"UndefinedEqualsZeroNever", 6, [](Asm& a) { a.push({Undef{}, 0}).op(Op::Equals2).op(Op::Trace); }, "false\n"},
    {"NullEqualsUndefined", 6, [](Asm& a) { a.push({Null{}, Undef{}}).op(Op::Equals2).op(Op::Trace); }, "true\n"},
    {"BoolEqualsNumber", 7, [](Asm& a) { a.push({true, 1}).op(Op::Equals2).op(Op::Trace); }, "true\n"},
    {"BoolEqualsText", 7, [](Asm& a) { a.push({true, "1"}).op(Op::Equals2).op(Op::Trace); }, "true\n"},
    {"TextEqualsNumber", 7, [](Asm& a) { a.push({"1e1", 10}).op(Op::Equals2).op(Op::Trace); }, "true\n"},
    {"Swf4EqualsIsNumeric", 4, [](Asm& a) { a.push({"abc", 0}).op(Op::Equals).op(Op::Trace); }, "1\n"},
    {"Swf5EqualsIsNumeric", 5, [](Asm& a) { a.push({"abc", "abd"}).op(Op::Equals).op(Op::Trace); }, "false\n"},
    {"GreaterNaNIsUndefined", 7, [](Asm& a) { a.push({"x", 1}).op(Op::Greater).op(Op::Trace); }, "undefined\n"},
    {"StrictEqualsKeepsTypes", 6, [](Asm& a) { a.push({Null{}, Undef{}}).op(Op::StrictEquals).op(Op::Trace); }, "false\n"},
};
INSTANTIATE_TEST_SUITE_P(Compare, ConversionRules, ::testing::ValuesIn(kCompare), caseName);

} // namespace
