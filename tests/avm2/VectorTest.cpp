// Vector.<T>: typed stores, the range rules of reads and writes, fixed length, the methods'
// edge cases, and the type made by applytype from bytecode.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "NativeTestUtil.h"
#include "VmTestUtil.h"

namespace yx::avm2::test {
namespace {

enum class Elem { Int, Uint, Number, Boolean, String, Any };

ClassObject* elementClass(Vm& vm, Elem e) {
    switch (e) {
    case Elem::Int: return vm.classes.intClass;
    case Elem::Uint: return vm.classes.uintClass;
    case Elem::Number: return vm.classes.number;
    case Elem::Boolean: return vm.classes.boolean;
    case Elem::String: return vm.classes.string;
    case Elem::Any: return nullptr;
    }
    return nullptr;
}

// A vector of `e` holding `items`, built as `new <T>[...]` is: construct, then store each.
Value makeVector(Machine& m, Elem e, std::vector<Value> items, bool fixed = false) {
    Value v = m.make(m.vm.vectorOf(elementClass(m.vm, e)));
    for (size_t i = 0; i < items.size(); ++i) m.put(v, Value::integer(int32_t(i)), items[i]);
    m.set(v, "fixed", Value::boolean(fixed));
    return v;
}

// ---- reads and writes by key ---------------------------------------------------------------

struct AccessCase {
    const char* label;
    int swfVersion;
    bool fixed;
    bool write;
    std::function<Value(Machine&)> key;
    const char* error; // "" when allowed
    const char* after; // the vector's text after the access
};

class VectorAccess : public ::testing::TestWithParam<AccessCase> {};

TEST_P(VectorAccess, FollowsTheRangeRules) {
    const AccessCase& c = GetParam();
    Machine m;
    m.vm.swfVersion = c.swfVersion;
    Value v = makeVector(m, Elem::Int, {Value::integer(7), Value::integer(8)}, c.fixed);
    Value key = c.key(m);
    std::string err = m.error([&] {
        if (c.write) m.put(v, key, Value::integer(9));
        else m.at(v, key);
    });
    EXPECT_EQ(err, c.error);
    EXPECT_EQ(m.text(v), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VectorAccess,
    ::testing::Values(
        AccessCase{"read_last", 11, false, false, [](Machine&) { return Value::integer(1); }, "", "7,8"},
        AccessCase{"read_past_end", 11, false, false, [](Machine&) { return Value::integer(2); }, "RangeError #1125", "7,8"},
        AccessCase{"read_negative", 11, false, false, [](Machine&) { return Value::integer(-1); }, "RangeError #1125", "7,8"},
        AccessCase{"read_index_string", 11, false, false, [](Machine& m) { return m.str("1"); }, "", "7,8"},
        AccessCase{"write_appends_at_length", 11, false, true, [](Machine&) { return Value::integer(2); }, "", "7,8,9"},
        AccessCase{"write_past_length", 11, false, true, [](Machine&) { return Value::integer(3); }, "RangeError #1125", "7,8"},
        AccessCase{"fixed_write_at_length", 11, true, true, [](Machine&) { return Value::integer(2); }, "RangeError #1125", "7,8"},
        AccessCase{"fixed_write_inside", 11, true, true, [](Machine&) { return Value::uinteger(0); }, "", "9,8"},
        AccessCase{"write_integral_double", 11, false, true, [](Machine&) { return Value::number(1.0); }, "", "7,9"},
        AccessCase{"fraction_swf11_read", 11, false, false, [](Machine&) { return Value::number(1.5); }, "RangeError #1125", "7,8"},
        AccessCase{"fraction_swf10_read", 10, false, false, [](Machine&) { return Value::number(1.5); }, "ReferenceError #1069", "7,8"},
        AccessCase{"fraction_swf10_write", 10, false, true, [](Machine& m) { return m.str("1.5"); }, "ReferenceError #1056", "7,8"},
        AccessCase{"negative_string_write", 11, false, true, [](Machine& m) { return m.str("-1"); }, "RangeError #1125", "7,8"},
        AccessCase{"name_read", 11, false, false, [](Machine& m) { return m.str("foo"); }, "ReferenceError #1069", "7,8"},
        AccessCase{"name_write", 11, false, true, [](Machine& m) { return m.str("foo"); }, "ReferenceError #1056", "7,8"}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- coercion on store -------------------------------------------------------------------------

struct StoreCase {
    const char* label;
    Elem elem;
    std::function<Value(Machine&)> value;
    const char* stored; // text of the stored element, or the error
};

class VectorStore : public ::testing::TestWithParam<StoreCase> {};

TEST_P(VectorStore, CoercesToTheElementType) {
    const StoreCase& c = GetParam();
    Machine m;
    Value v = makeVector(m, c.elem, {});
    Value value = c.value(m);
    std::string err = m.error([&] { m.call(v, "push", {value}); });
    if (!err.empty()) {
        EXPECT_EQ(err, c.stored);
        EXPECT_EQ(m.text(m.get(v, "length")), "0"); // a refused store adds nothing
        return;
    }
    EXPECT_EQ(m.text(m.at(v, Value::integer(0))), c.stored);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VectorStore,
    ::testing::Values(
        StoreCase{"int_from_numeric_string", Elem::Int, [](Machine& m) { return m.str("5"); }, "5"},
        StoreCase{"int_from_text", Elem::Int, [](Machine& m) { return m.str("x"); }, "0"},
        StoreCase{"int_truncates", Elem::Int, [](Machine&) { return Value::number(-2.7); }, "-2"},
        StoreCase{"uint_wraps_negative", Elem::Uint, [](Machine&) { return Value::integer(-1); }, "4294967295"},
        StoreCase{"number_from_bool", Elem::Number, [](Machine&) { return Value::boolean(true); }, "1"},
        StoreCase{"boolean_from_string", Elem::Boolean, [](Machine& m) { return m.str("false"); }, "true"},
        StoreCase{"string_from_number", Elem::String, [](Machine&) { return Value::number(NAN); }, "NaN"},
        StoreCase{"string_keeps_null", Elem::String, [](Machine&) { return Value::null(); }, "null"},
        StoreCase{"any_stores_undefined_as_null", Elem::Any, [](Machine&) { return Value(); }, "null"},
        StoreCase{"any_keeps_type", Elem::Any, [](Machine&) { return Value::boolean(true); }, "true"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(VectorStore, AnObjectOfAnotherClassIsRefused) {
    Machine m;
    Value v = m.make(m.vm.vectorOf(m.vm.classes.regexp));
    EXPECT_EQ(m.error([&] { m.call(v, "push", {Value::object(m.vm.newArray())}); }), "TypeError #1034");
    EXPECT_EQ(m.error([&] { m.call(v, "push", {Value::null()}); }), "");
    EXPECT_EQ(m.text(m.get(v, "length")), "1");
}

// ---- methods ----------------------------------------------------------------------------------

struct MethodCase {
    const char* label;
    Elem elem;
    std::vector<double> items;
    bool fixed;
    const char* method;
    std::function<std::vector<Value>(Machine&)> args;
    const char* result; // text of the result, or the error
    const char* after;  // the vector's text afterwards
};

class VectorMethod : public ::testing::TestWithParam<MethodCase> {};

TEST_P(VectorMethod, GivesFlashPlayersResult) {
    const MethodCase& c = GetParam();
    Machine m;
    std::vector<Value> items;
    for (double d : c.items) items.push_back(Value::number(d));
    Value v = makeVector(m, c.elem, items, c.fixed);
    std::vector<Value> args = c.args(m);
    Value r;
    std::string err = m.error([&] { r = m.call(v, c.method, args); });
    EXPECT_EQ(err.empty() ? m.text(r) : err, c.result);
    EXPECT_EQ(m.text(v), c.after);
}

std::vector<Value> none(Machine&) { return {}; }
template <int... N> std::vector<Value> ints(Machine&) { return {Value::integer(N)...}; }

INSTANTIATE_TEST_SUITE_P(
    Cases, VectorMethod,
    ::testing::Values(
        MethodCase{"push_returns_length", Elem::Int, {1}, false, "push", ints<2, 3>, "3", "1,2,3"},
        MethodCase{"push_on_fixed", Elem::Int, {1}, true, "push", ints<2>, "RangeError #1126", "1"},
        MethodCase{"pop_empty_int_is_zero", Elem::Int, {}, false, "pop", none, "0", ""},
        MethodCase{"pop_empty_object_is_undefined", Elem::String, {}, false, "pop", none, "undefined", ""},
        MethodCase{"shift_on_fixed", Elem::Int, {1, 2}, true, "shift", none, "RangeError #1126", "1,2"},
        MethodCase{"unshift", Elem::Number, {3}, false, "unshift", ints<1, 2>, "3", "1,2,3"},
        MethodCase{"insertAt_negative", Elem::Int, {1, 3}, false, "insertAt", ints<-1, 2>, "undefined", "1,2,3"},
        MethodCase{"insertAt_far_end", Elem::Int, {1}, false, "insertAt", ints<9, 2>, "undefined", "1,2"},
        MethodCase{"removeAt_clamps_negative", Elem::Int, {5, 16}, false, "removeAt", ints<-5>, "5", "16"},
        MethodCase{"removeAt_past_end", Elem::Int, {5}, false, "removeAt", ints<1>, "RangeError #1125", "5"},
        MethodCase{"splice_negative_count_is_an_end", Elem::Int, {18, 21, 22, 20, 5, 16}, false, "splice", ints<2, -3>, "22", "18,21,20,5,16"},
        MethodCase{"splice_inserts", Elem::Int, {1, 4}, false, "splice", ints<1, 0, 2, 3>, "", "1,2,3,4"},
        MethodCase{"splice_same_count_on_fixed", Elem::Int, {1, 2}, true, "splice", ints<0, 1, 9>, "1", "9,2"},
        MethodCase{"splice_growing_fixed", Elem::Int, {1, 2}, true, "splice", ints<0, 0, 9>, "RangeError #1126", "1,2"},
        MethodCase{"slice_negative_start", Elem::Int, {1, 2, 3}, false, "slice", ints<-2>, "2,3", "1,2,3"},
        MethodCase{"indexOf_from_negative", Elem::Int, {4, 5, 4}, false, "indexOf", ints<4, -1>, "2", "4,5,4"},
        MethodCase{"lastIndexOf_default_from_end", Elem::Int, {4, 5, 4}, false, "lastIndexOf", ints<4>, "2", "4,5,4"},
        MethodCase{"lastIndexOf_from_start", Elem::Int, {4, 5, 4}, false, "lastIndexOf", ints<5, 0>, "-1", "4,5,4"},
        MethodCase{"reverse", Elem::Uint, {1, 2, 3}, false, "reverse", none, "3,2,1", "3,2,1"},
        MethodCase{"join", Elem::Number, {1.5, -2}, false, "join", [](Machine& m) { return std::vector<Value>{m.str("; ")}; }, "1.5; -2", "1.5,-2"},
        MethodCase{"sort_numeric_nan_last", Elem::Number, {5, NAN, -5, 0}, false, "sort", ints<16>, "-5,0,5,NaN", "-5,0,5,NaN"},
        MethodCase{"sort_numeric_descending", Elem::Number, {5, NAN, -5, 0}, false, "sort", ints<18>, "NaN,5,0,-5", "NaN,5,0,-5"},
        MethodCase{"sort_default_is_by_text", Elem::Int, {10, 9, 100}, false, "sort", ints<0>, "10,100,9", "10,100,9"},
        MethodCase{"sort_uniquesort_with_equals", Elem::Int, {2, 1, 2}, false, "sort", ints<4>, "2,1,2", "2,1,2"},
        MethodCase{"every_needs_a_callback", Elem::Int, {1}, false, "every", none, "ArgumentError #1063", "1"},
        MethodCase{"map_with_a_non_function", Elem::Int, {1}, false, "map", ints<3>, "TypeError #1034", "1"},
        MethodCase{"map_with_null_keeps_length", Elem::Int, {1, 2}, false, "map", [](Machine&) { return std::vector<Value>{Value::null()}; }, "0,0", "1,2"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(VectorMethod, ConcatTakesOnlyVectorsOfTheSameNumberType) {
    Machine m;
    Value a = makeVector(m, Elem::Int, {Value::integer(1)});
    Value b = makeVector(m, Elem::Int, {Value::integer(2)});
    Value c = makeVector(m, Elem::Int, {Value::integer(3)});
    Value u = makeVector(m, Elem::Uint, {Value::integer(4)});
    m.vm.swfVersion = 11;
    EXPECT_EQ(m.text(m.call(a, "concat", {b, c})), "1,2,3");
    m.vm.swfVersion = 10; // older movies saw the arguments appended last first
    EXPECT_EQ(m.text(m.call(a, "concat", {b, c})), "1,3,2");
    EXPECT_EQ(m.error([&] { m.call(a, "concat", {u}); }), "TypeError #1034");
    EXPECT_EQ(m.error([&] { m.call(a, "concat", {Value::object(m.vm.newArray())}); }), "TypeError #1034");
}

TEST(VectorMethod, LengthGrowsWithDefaultsAndIsLockedWhenFixed) {
    Machine m;
    Value n = makeVector(m, Elem::Number, {});
    Value s = makeVector(m, Elem::String, {});
    m.set(n, "length", Value::integer(2));
    m.set(s, "length", Value::integer(2));
    EXPECT_EQ(m.text(n), "0,0");
    EXPECT_EQ(m.text(s), "null,null");
    m.set(n, "fixed", Value::boolean(true));
    EXPECT_EQ(m.error([&] { m.set(n, "length", Value::integer(5)); }), "RangeError #1126");
    EXPECT_EQ(m.text(m.get(n, "length")), "2");
}

// ---- script that changes the vector while an argument is converted --------------------------

Value gShrinkTarget;

// An object whose valueOf empties gShrinkTarget and gives 1.
Value shrinkingNumber(Machine& m) {
    Value o = Value::object(m.vm.newObject());
    MethodRef ref;
    ref.native = [](Vm& vm, Value, std::span<const Value>) {
        vm.set(gShrinkTarget, "length", Value::integer(0));
        return Value::integer(1);
    };
    m.set(o, "valueOf", Value::object(m.vm.newFunction(ref, 0)));
    return o;
}

struct ShrinkCase {
    const char* label;
    std::function<Value(Machine&, const Value& vec, const Value& shrinking)> run;
    const char* expected; // result text, or the error
};

class VectorShrinking : public ::testing::TestWithParam<ShrinkCase> {};

TEST_P(VectorShrinking, ReadsTheLengthAfterConvertingArguments) {
    Machine m;
    Value v = makeVector(m, Elem::Int, {Value::integer(1), Value::integer(2), Value::integer(3)});
    gShrinkTarget = v;
    Value shrinking = shrinkingNumber(m);
    Value r;
    std::string err = m.error([&] { r = GetParam().run(m, v, shrinking); });
    gShrinkTarget = Value();
    EXPECT_EQ(err.empty() ? m.text(r) : err, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VectorShrinking,
    ::testing::Values(
        ShrinkCase{"store_at_index", [](Machine& m, const Value& v, const Value& x) { m.put(v, Value::integer(2), x); return v; }, "RangeError #1125"},
        ShrinkCase{"slice", [](Machine& m, const Value& v, const Value& x) { return m.call(v, "slice", {Value::integer(0), x}); }, ""},
        ShrinkCase{"splice", [](Machine& m, const Value& v, const Value& x) { return m.call(v, "splice", {Value::integer(1), Value::integer(2), x}); }, ""},
        ShrinkCase{"insertAt", [](Machine& m, const Value& v, const Value& x) { m.call(v, "insertAt", {Value::integer(3), x}); return v; }, "1"},
        ShrinkCase{"lastIndexOf", [](Machine& m, const Value& v, const Value& x) { return m.call(v, "lastIndexOf", {Value::integer(3), x}); }, "-1"}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- the types ---------------------------------------------------------------------------------

TEST(VectorType, SpecialisationsAreNamedAndSharedAsFlashPlayerNamesThem) {
    Machine m;
    Vm& vm = m.vm;
    EXPECT_EQ(toUtf8(vm.vectorOf(vm.classes.intClass)->qualifiedName()), "__AS3__.vec::Vector.<int>");
    EXPECT_EQ(toUtf8(vm.vectorOf(nullptr)->qualifiedName()), "__AS3__.vec::Vector.<*>");
    ClassObject* ofRegExp = vm.vectorOf(vm.classes.regexp);
    EXPECT_EQ(ofRegExp, vm.vectorOf(vm.classes.regexp));
    EXPECT_EQ(toUtf8(vm.vectorOf(vm.vectorOf(vm.classes.intClass))->qualifiedName()),
              "__AS3__.vec::Vector.<__AS3__.vec::Vector.<int>>");
    // Object vectors of any element type are Vector.<*>; number vectors are not.
    EXPECT_TRUE(ofRegExp->isSubclassOf(vm.vectorOf(nullptr)));
    EXPECT_FALSE(vm.vectorOf(vm.classes.intClass)->isSubclassOf(vm.vectorOf(nullptr)));
}

TEST(VectorType, ConversionCallCopiesArraysAndKeepsSameTypedVectors) {
    Machine m;
    ClassObject* vi = m.vm.vectorOf(m.vm.classes.intClass);
    Value arr = Value::object(m.vm.newArray({Value::number(1.9), m.str("2")}));
    Value converted = m.vm.call(Value::object(vi), Value::null(), std::vector<Value>{arr});
    EXPECT_EQ(m.text(converted), "1,2");
    EXPECT_EQ(m.vm.call(Value::object(vi), Value::null(), std::vector<Value>{converted}).asObject(), converted.asObject());
    EXPECT_EQ(m.error([&] { m.vm.call(Value::object(vi), Value::null(), std::vector<Value>{Value::null()}); }),
              "TypeError #1034");
}

// new <int>[]: applytype on Vector and int, construct, push, trace.
TEST(VectorType, ApplytypeFromBytecodeMakesTheTypedVector) {
    AbcBuilder b;
    CodeBuilder c;
    uint32_t trace = b.publicName("trace");
    uint32_t vec = b.qname(b.ns(0x16, "__AS3__.vec"), "Vector");
    uint32_t intName = b.publicName("int");
    uint32_t push = b.publicName("push");
    c.op(ops::getlocal0).op(ops::pushscope);
    c.op(ops::getlex, vec).op(ops::getlex, intName).op(0x53 /* applytype */, 1u).op(ops::pushbyte, 0u);
    c.op(ops::construct, 1u).op(ops::setlocal1);
    c.op(ops::getlocal1).op(ops::pushstring, b.string("7")).op(ops::callpropvoid, push, 1u);
    c.op(ops::findpropstrict, trace).op(ops::getlocal1).op(ops::callpropvoid, trace, 1u);
    // coerce to Vector.<int> accepts it; the local is typed by a TypeName multiname
    c.op(ops::getlocal1).op(0x80 /* coerce */, b.typeName(vec, intName)).op(ops::pop);
    c.op(ops::returnvoid);
    auto r = runAbc(AbcBuilder::scriptOnly(b, c, 8, 4));
    ASSERT_TRUE(r.loaded) << r.error;
    EXPECT_EQ(r.trace, "7\n");
}

} // namespace
} // namespace yx::avm2::test
