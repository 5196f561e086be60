// Actions by family: each row is bytecode built with the assembler and the trace it
// must produce on the given SWF version.
#include "TestUtil.h"

#include <functional>
#include <gtest/gtest.h>

using namespace yx::avm1::testing;

namespace {

// A row of the table: test name, SWF version, bytecode builder and expected trace text.
struct OpCase {
    const char* name;
    int version;
    std::function<void(Asm&)> code;
    const char* expected;
};

// Prints the row's name when gtest reports a failed parameter.
std::ostream& operator<<(std::ostream& os, const OpCase& c) { return os << c.name; }

class OpsTest : public ::testing::TestWithParam<OpCase> {};

// The builder fills a fresh Asm, and run returns the trace output at the row's version.
TEST_P(OpsTest, Traces) {
    Asm a;
    GetParam().code(a);
    EXPECT_EQ(run(a, GetParam().version), GetParam().expected);
}

// Row names become gtest instance names and must be unique within each suite.
std::string caseName(const ::testing::TestParamInfo<OpCase>& i) { return i.param.name; }

// Trace pops the top value, so each call consumes one result.
void tr(Asm& a) { a.op(Op::Trace); }

// ---- arithmetic and conversions ----
const OpCase kArithmetic[] = {
    {"Add2Strings", 10, [](Asm& a) { a.push({"a", 1}).op(Op::Add2); tr(a); }, "a1\n"},
    {"Add2Numbers", 10, [](Asm& a) { a.push({0.1, 0.2}).op(Op::Add2); tr(a); }, "0.3\n"},
    {"Add2UndefinedSwf6", 6, [](Asm& a) { a.push({"", Undef{}}).op(Op::Add2); tr(a); }, "\n"},
    {"Add2UndefinedSwf7", 7, [](Asm& a) { a.push({"", Undef{}}).op(Op::Add2); tr(a); }, "undefined\n"},
    {"AddIsNumeric", 10, [](Asm& a) { a.push({"ab", "cd"}).op(Op::Add); tr(a); }, "NaN\n"},
    {"AddSwf4BadStringIsZero", 4, [](Asm& a) { a.push({"ab", 2}).op(Op::Add); tr(a); }, "2\n"},
    {"DivideByZeroSwf4", 4, [](Asm& a) { a.push({1, 0}).op(Op::Divide); tr(a); }, "#ERROR#\n"},
    {"DivideByZeroSwf5", 5, [](Asm& a) { a.push({1, 0}).op(Op::Divide); tr(a); }, "Infinity\n"},
    {"Modulo", 10, [](Asm& a) { a.push({-7, 3}).op(Op::Modulo); tr(a); }, "-1\n"},
    {"ComparisonsPushNumbersInSwf4", 4, [](Asm& a) { a.push({1, 2}).op(Op::Less); tr(a); }, "1\n"},
    {"ComparisonsPushBooleansInSwf5", 5, [](Asm& a) { a.push({1, 2}).op(Op::Less); tr(a); }, "true\n"},
    {"Less2NaNIsUndefined", 10, [](Asm& a) { a.push({"x", 1}).op(Op::Less2); tr(a); }, "undefined\n"},
    {"Less2Strings", 10, [](Asm& a) { a.push({"B", "a"}).op(Op::Less2); tr(a); }, "true\n"},
    {"Greater", 10, [](Asm& a) { a.push({2, 1}).op(Op::Greater); tr(a); }, "true\n"},
    {"Equals2NullUndefined", 10, [](Asm& a) { a.push({Null{}, Undef{}}).op(Op::Equals2); tr(a); }, "true\n"},
    {"Equals2NumberString", 10, [](Asm& a) { a.push({16, "0x10"}).op(Op::Equals2); tr(a); }, "true\n"},
    {"Equals2NaNNumbers", 10, [](Asm& a) {
         // Both sides are read from the NaN global, and the expected trace is true.
         a.push({"NaN"}).op(Op::GetVariable).push("NaN").op(Op::GetVariable).op(Op::Equals2); tr(a);
     }, "true\n"},
    {"StrictEquals", 10, [](Asm& a) { a.push({1, "1"}).op(Op::StrictEquals); tr(a); }, "false\n"},
    {"StringsToBoolSwf6", 6, [](Asm& a) { a.push("abc").op(Op::Not); tr(a); }, "true\n"},
    {"StringsToBoolSwf7", 7, [](Asm& a) { a.push("abc").op(Op::Not); tr(a); }, "false\n"},
    {"BitOps", 10, [](Asm& a) {
         // -1 is 0xFFFFFFFF, and shifting it right by 28 without sign leaves 15.
         a.push({-1, 28}).op(Op::BitURShift); tr(a);
         // Signed shift keeps the sign: -16 >> 2 is -4.
         a.push({-16, 2}).op(Op::BitRShift); tr(a);
         // Only the low five bits of the count are used: 33 becomes 1, so the result is 2.
         a.push({1, 33}).op(Op::BitLShift); tr(a);
         // 6 XOR 3 is 0b110 ^ 0b011 = 0b101 = 5.
         a.push({6, 3}).op(Op::BitXor); tr(a);
     }, "15\n-4\n2\n5\n"},
    {"URShiftSignedBeforeSwf9", 8, [](Asm& a) { a.push({-1, 0}).op(Op::BitURShift); tr(a); }, "-1\n"},
    {"ToIntegerWraps", 10, [](Asm& a) { a.push(4294967297.0).op(Op::ToInteger); tr(a); }, "1\n"},
    {"IncrementDecrement", 10, [](Asm& a) { a.push("5").op(Op::Increment).op(Op::Increment).op(Op::Decrement); tr(a); }, "6\n"},
    {"TypeOf", 10, [](Asm& a) {
         // TypeOf on null gives null, Math gives object, a built-in function gives function, and
         // the timeline's this gives movieclip.
         a.push(Null{}).op(Op::TypeOf); tr(a);
         a.push("Math").op(Op::GetVariable).op(Op::TypeOf); tr(a);
         a.push("parseInt").op(Op::GetVariable).op(Op::TypeOf); tr(a);
         a.push("this").op(Op::GetVariable).op(Op::TypeOf); tr(a);
     }, "null\nobject\nfunction\nmovieclip\n"},
};
// Worked rows above: 4294967297 is 2^32 + 1 and ToInteger wraps it to 1; "5" goes up twice and
// down once to 6; -7 modulo 3 keeps the dividend's sign and gives -1; "B" < "a" because code unit
// 66 is below 97; 16 equals "0x10" because the hex string converts to 16. The version pairs show
// the rules that change: Add2 with undefined at 6 and 7, division by zero at 4 and 5, comparison
// results at 4 and 5, and string truth at 6 and 7.
INSTANTIATE_TEST_SUITE_P(Arithmetic, OpsTest, ::testing::ValuesIn(kArithmetic), caseName);

// ---- SWF 4 string actions ----
const OpCase kStrings[] = {
    {"StringAdd", 10, [](Asm& a) { a.push({"ab", 1}).op(Op::StringAdd); tr(a); }, "ab1\n"},
    {"StringLengthCountsUtf16", 10, [](Asm& a) { a.push("\xE3\x81\x82z").op(Op::StringLength); tr(a); }, "2\n"},
    {"StringExtractOneBased", 10, [](Asm& a) { a.push({"hello", 2, 3}).op(Op::StringExtract); tr(a); }, "ell\n"},
    {"StringExtractPastEnd", 10, [](Asm& a) { a.push({"hello", 9, 3}).op(Op::StringExtract); tr(a); }, "\n"},
    {"StringEqualsAndLess", 10, [](Asm& a) {
         // StringEquals pushes true for "a" and "a"; StringLess and StringGreater compare "a" with
         // "b".
         a.push({"a", "a"}).op(Op::StringEquals); tr(a);
         a.push({"a", "b"}).op(Op::StringLess); tr(a);
         a.push({"a", "b"}).op(Op::StringGreater); tr(a);
     }, "true\ntrue\nfalse\n"},
    {"CharCodes", 10, [](Asm& a) {
         // CharToAscii gives the first character's code, 65 for "A".
         a.push("A").op(Op::CharToAscii); tr(a);
         // AsciiToChar(0x3042) is traced as the same three UTF-8 bytes that
         // StringLengthCountsUtf16 counts as one character, which is why that row gives 2.
         a.push(0x3042).op(Op::AsciiToChar); tr(a);
     }, "65\n\xE3\x81\x82\n"},
};
// StringExtract takes a 1-based index and a count: "hello", 2, 3 gives "ell", and a start past the
// end gives an empty string.
INSTANTIATE_TEST_SUITE_P(Strings, OpsTest, ::testing::ValuesIn(kStrings), caseName);

// ---- stack, registers, constant pool, control flow ----
const OpCase kControl[] = {
    {"ConstantPool", 10, [](Asm& a) { a.constantPool({"zero", "one"}).pushConst(1); tr(a); }, "one\n"},
    {"PushRegisterAndStore", 10, [](Asm& a) { a.push(7).storeRegister(2).op(Op::Pop).push(Reg{2}); tr(a); }, "7\n"},
    {"DuplicateAndSwap", 10, [](Asm& a) {
         // After the swap, 1 is on top, so the traces read 1 then 2.
         a.push({1, 2}).op(Op::StackSwap); tr(a); tr(a);
         // The duplicate adds 3 to itself, so 6.
         a.push(3).op(Op::PushDuplicate).op(Op::Add2); tr(a);
     }, "1\n2\n6\n"},
    {"PopOnEmptyStackIsUndefined", 10, [](Asm& a) { tr(a); }, "undefined\n"},
    {"JumpAndIf", 10, [](Asm& a) {
         a.push({"i", 0}).op(Op::SetVariable);
         // Loops while i < 3; Not turns the test so ifTrue jumps out when it fails.
         a.label("top").push("i").op(Op::GetVariable).push(3).op(Op::Less2).op(Op::Not).ifTrue("end");
         a.push("i").op(Op::GetVariable); tr(a);
         // Pushes "i" twice: one copy is read and incremented, and the other stays below as the
         // name for SetVariable.
         a.push({"i", "i"}).op(Op::GetVariable).op(Op::Increment).op(Op::SetVariable).jump("top");
         a.label("end");
     }, "0\n1\n2\n"},
    {"EndStopsTheList", 10, [](Asm& a) { a.trace("a").op(Op::End).trace("b"); }, "a\n"},
    {"TruncatedRecordStops", 10, [](Asm& a) { a.trace("a").raw({0x96, 0x40, 0x00, 0x00}); }, "a\n"},
    {"JumpOutOfRangeEnds", 10, [](Asm& a) { a.trace("a").raw({0x99, 0x02, 0x00, 0xFF, 0x7F}).trace("b"); }, "a\n"},
    {"TraceTurnsCarriageReturnsIntoNewlines", 10, [](Asm& a) { a.trace("a\rb"); }, "a\nb\n"},
};
// Trace on an empty stack pops undefined. End, and a record or jump that runs past the code, stop
// the list after "a".
INSTANTIATE_TEST_SUITE_P(Control, OpsTest, ::testing::ValuesIn(kControl), caseName);

// ---- try/catch/finally, throw, with ----
const OpCase kExceptions[] = {
    {"CatchByName", 10, [](Asm& a) {
         // The throw skips the rest of the try block; the caught value is bound to e for the catch
         // block.
         a.tryBlock([](Asm& t) { t.push("boom").op(Op::Throw); t.trace("not here"); }, "e",
                    [](Asm& c) { c.push("e").op(Op::GetVariable); c.op(Op::Trace); }, nullptr);
         a.trace("after");
     }, "boom\nafter\n"},
    {"CatchInRegister", 10, [](Asm& a) {
         // An empty name with register 1 puts the caught value in r1 instead of a variable.
         a.tryBlock([](Asm& t) { t.push(5).op(Op::Throw); }, "",
                    [](Asm& c) { c.push(Reg{1}).op(Op::Trace); }, nullptr, 1);
     }, "5\n"},
    {"FinallyRunsWithoutThrow", 10, [](Asm& a) {
         // With no throw the catch block is skipped, but finally still runs.
         a.tryBlock([](Asm& t) { t.trace("try"); }, "e", [](Asm& c) { c.trace("catch"); },
                    [](Asm& f) { f.trace("finally"); });
     }, "try\nfinally\n"},
    {"FinallyRunsBeforeRethrow", 10, [](Asm& a) {
         // The inner try has no catch, so its finally runs first and the value then goes to the
         // outer catch.
         a.tryBlock([](Asm& outer) {
             outer.tryBlock([](Asm& t) { t.push("x").op(Op::Throw); }, "", nullptr,
                            [](Asm& f) { f.trace("inner finally"); });
         }, "e", [](Asm& c) { c.push("e").op(Op::GetVariable).op(Op::Trace); }, nullptr);
     }, "inner finally\nx\n"},
    {"ThrowFromFunctionIsCaught", 10, [](Asm& a) {
         // A throw inside a called function unwinds to the caller's try.
         a.defineFunction("f", {}, [](Asm& b) { b.push("deep").op(Op::Throw); });
         a.tryBlock([](Asm& t) { t.push({0, "f"}).op(Op::CallFunction); }, "e",
                    [](Asm& c) { c.push("e").op(Op::GetVariable).op(Op::Trace); }, nullptr);
     }, "deep\n"},
    {"StackAtCatchIsTrimmed", 10, [](Asm& a) {
         // "kept" is on the stack before the try.
         a.push("kept");
         // The values pushed inside the try are discarded when the catch starts, so the duplicated
         // top is "kept".
         a.tryBlock([](Asm& t) { t.push({"dropped", "err"}).op(Op::Throw); }, "e",
                    [](Asm& c) { c.op(Op::PushDuplicate).op(Op::Trace); }, nullptr);
     }, "kept\n"},
    {"UncaughtExceptionWarns", 10, [](Asm& a) { a.push("Oh no!").op(Op::Throw).trace("unreached"); },
     "Warning: Uncaught exception, Oh no!\n"},
    {"WithResolvesMembers", 10, [](Asm& a) {
         // o = {x: 42}, built with one pair.
         a.push({"o", "x", 42, 1}).op(Op::InitObject).op(Op::SetVariable);
         // Inside with, x resolves as o.x.
         a.push("o").op(Op::GetVariable).with([](Asm& w) { w.push("x").op(Op::GetVariable).op(Op::Trace); });
         // Outside with, the scope is gone, so x is undefined.
         a.push("x").op(Op::GetVariable); tr(a);
     }, "42\nundefined\n"},
};
// An uncaught throw ends the script and prints a warning line with the thrown value.
INSTANTIATE_TEST_SUITE_P(Exceptions, OpsTest, ::testing::ValuesIn(kExceptions), caseName);

} // namespace
