// flash.utils.ByteArray: numbers in both byte orders, text, end-of-file errors that lose
// nothing, compression, and AMF0/AMF3 bytes as Flash Player writes them.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "NativeTestUtil.h"
#include "engine/avm2/builtins/ByteArrayObject.h"

namespace yx::avm2::test {
namespace {

std::string hex(const std::vector<uint8_t>& bytes) {
    std::string out;
    char b[4];
    for (uint8_t v : bytes) {
        std::snprintf(b, sizeof b, "%02x", v);
        out += b;
    }
    return out;
}

struct ByteArrays : Machine {
    Value make() { return Machine::make("flash.utils.ByteArray"); }
    ByteArrayObject* of(const Value& v) { return asByteArray(v); }
    Value withBytes(std::vector<uint8_t> bytes) {
        Value v = make();
        of(v)->bytes = std::move(bytes);
        return v;
    }
};

// ---- numbers ------------------------------------------------------------------------------------

struct NumberCase {
    const char* label;
    bool little;
    const char* write;
    std::function<Value()> value;
    const char* bytes;
    const char* read;
    const char* readBack;
};

class ByteArrayNumbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ByteArrayNumbers, WriteAndReadInTheByteOrder) {
    const NumberCase& c = GetParam();
    ByteArrays m;
    Value ba = m.make();
    if (c.little) m.set(ba, "endian", m.str("littleEndian"));
    m.call(ba, c.write, {c.value()});
    EXPECT_EQ(hex(m.of(ba)->bytes), c.bytes);
    EXPECT_EQ(m.text(m.get(ba, "position")), std::to_string(m.of(ba)->bytes.size()));
    m.set(ba, "position", Value::integer(0));
    EXPECT_EQ(m.text(m.call(ba, c.read)), c.readBack);
    EXPECT_EQ(m.text(m.get(ba, "bytesAvailable")), "0");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ByteArrayNumbers,
    ::testing::Values(
        NumberCase{"int_big", false, "writeInt", [] { return Value::integer(-2); }, "fffffffe", "readInt", "-2"},
        NumberCase{"int_little", true, "writeInt", [] { return Value::integer(-2); }, "feffffff", "readInt", "-2"},
        NumberCase{"uint_all_ones", false, "writeUnsignedInt", [] { return Value::number(4294967295.0); }, "ffffffff", "readUnsignedInt", "4294967295"},
        NumberCase{"short_little", true, "writeShort", [] { return Value::integer(0x1234); }, "3412", "readShort", "4660"},
        NumberCase{"short_sign", false, "writeShort", [] { return Value::integer(0xFFFF); }, "ffff", "readShort", "-1"},
        NumberCase{"ushort", false, "writeShort", [] { return Value::integer(-1); }, "ffff", "readUnsignedShort", "65535"},
        NumberCase{"byte_sign", false, "writeByte", [] { return Value::integer(255); }, "ff", "readByte", "-1"},
        NumberCase{"ubyte_wraps", false, "writeByte", [] { return Value::integer(257); }, "01", "readUnsignedByte", "1"},
        NumberCase{"boolean", false, "writeBoolean", [] { return Value::integer(7); }, "01", "readBoolean", "true"},
        NumberCase{"float", false, "writeFloat", [] { return Value::number(1.5); }, "3fc00000", "readFloat", "1.5"},
        NumberCase{"double_little", true, "writeDouble", [] { return Value::number(1.0); }, "000000000000f03f", "readDouble", "1"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ByteArray, ReadingPastTheEndThrowsAndKeepsThePosition) {
    ByteArrays m;
    Value ba = m.withBytes({1, 2, 3});
    m.set(ba, "position", Value::integer(1));
    EXPECT_EQ(m.error([&] { m.call(ba, "readInt"); }), "EOFError #2030");
    EXPECT_EQ(m.text(m.get(ba, "position")), "1");
    EXPECT_EQ(m.error([&] { m.call(ba, "readUTFBytes", {Value::integer(3)}); }), "EOFError #2030");
    EXPECT_EQ(m.text(m.call(ba, "readUnsignedShort")), "515");
    // A position past the end reads nothing and writes after a zero-filled gap.
    m.set(ba, "position", Value::integer(5));
    EXPECT_EQ(m.text(m.get(ba, "bytesAvailable")), "0");
    m.call(ba, "writeByte", {Value::integer(9)});
    EXPECT_EQ(hex(m.of(ba)->bytes), "010203000009");
}

TEST(ByteArray, IndexesReadBytesAndGrowOnWrite) {
    ByteArrays m;
    Value ba = m.withBytes({10});
    EXPECT_EQ(m.text(m.at(ba, Value::integer(0))), "10");
    EXPECT_EQ(m.text(m.at(ba, Value::integer(3))), "undefined");
    m.put(ba, Value::integer(2), Value::integer(-1));
    EXPECT_EQ(hex(m.of(ba)->bytes), "0a00ff");
    m.set(ba, "length", Value::integer(1));
    EXPECT_EQ(hex(m.of(ba)->bytes), "0a");
    EXPECT_EQ(m.error([&] { m.set(ba, "endian", m.str("middle")); }), "ArgumentError #2008");
    EXPECT_EQ(m.error([&] { m.set(ba, "foo", Value::integer(1)); }), "ReferenceError #1056");
}

// ---- text -----------------------------------------------------------------------------------------

TEST(ByteArray, Utf8TextStopsAtNulAndSkipsTheByteOrderMark) {
    ByteArrays m;
    Value ba = m.withBytes({0xEF, 0xBB, 0xBF, 'T', 'e', 'x', 't', 0, 'z'});
    EXPECT_EQ(m.text(m.call(ba, "readUTFBytes", {Value::integer(9)})), "Text");
    EXPECT_EQ(m.text(m.get(ba, "position")), "9");
    // toString reads the whole array, NULs included.
    EXPECT_EQ(m.vm.toString(ba)->text.size(), 6u);
    EXPECT_EQ(m.text(m.withBytes({0xFF, 0xFE, 'h', 0, 'i', 0})), "hi");
    EXPECT_EQ(m.text(m.withBytes({0xFE, 0xFF, 0, 'h', 0, 'i'})), "hi");
}

TEST(ByteArray, UtfStringsAndCharacterSets) {
    ByteArrays m;
    Value ba = m.make();
    m.call(ba, "writeUTF", {m.str("\xE6\xB1\x89")}); // 汉: three UTF-8 bytes
    EXPECT_EQ(hex(m.of(ba)->bytes), "0003e6b189");
    m.set(ba, "position", Value::integer(0));
    EXPECT_EQ(m.text(m.call(ba, "readUTF")), "\xE6\xB1\x89");
    Value w = m.make();
    m.call(w, "writeMultiByte", {m.str("A\xE6\xB1\x89"), m.str("utf-16be")});
    EXPECT_EQ(hex(m.of(w)->bytes), "00416c49");
    Value g = m.make();
    m.call(g, "writeMultiByte", {m.str("\xE6\xB1\x89"), m.str("gb2312")});
    EXPECT_EQ(hex(m.of(g)->bytes), "baba");
    m.set(g, "position", Value::integer(0));
    EXPECT_EQ(m.text(m.call(g, "readMultiByte", {Value::integer(2), m.str("gb2312")})), "\xE6\xB1\x89");
    Value big = m.make();
    std::string longText(70000, 'a');
    EXPECT_EQ(m.error([&] { m.call(big, "writeUTF", {m.str(longText)}); }), "RangeError #2006");
    EXPECT_EQ(m.of(big)->bytes.size(), 0u);
}

// ---- compression ---------------------------------------------------------------------------------

TEST(ByteArray, CompressesAndRestoresEitherFormat) {
    for (const char* algorithm : {"zlib", "deflate"}) {
        ByteArrays m;
        std::vector<uint8_t> original;
        for (int i = 0; i < 1000; ++i) original.push_back(uint8_t(i % 7));
        Value ba = m.withBytes(original);
        m.call(ba, "compress", {m.str(algorithm)});
        ASSERT_LT(m.of(ba)->bytes.size(), original.size()) << algorithm;
        if (std::string(algorithm) == "zlib") EXPECT_EQ(hex({m.of(ba)->bytes[0], m.of(ba)->bytes[1]}), "78da");
        m.call(ba, "uncompress", {m.str(algorithm)});
        EXPECT_EQ(m.of(ba)->bytes, original) << algorithm;
        EXPECT_EQ(m.text(m.get(ba, "position")), "0");
    }
}

TEST(ByteArray, BadCompressedDataThrowsAndLeavesTheBytes) {
    ByteArrays m;
    Value ba = m.withBytes({1, 2, 3, 4});
    EXPECT_EQ(m.error([&] { m.call(ba, "uncompress"); }), "IOError #2058");
    EXPECT_EQ(hex(m.of(ba)->bytes), "01020304");
    EXPECT_EQ(m.error([&] { m.call(ba, "compress", {m.str("brotli")}); }), "ArgumentError #2008");
}

// ---- AMF ---------------------------------------------------------------------------------------------

struct AmfCase {
    const char* label;
    int encoding;
    std::function<Value(ByteArrays&)> value;
    const char* bytes;
    const char* readBack;
};

class ByteArrayAmf : public ::testing::TestWithParam<AmfCase> {};

TEST_P(ByteArrayAmf, WritesFlashPlayersBytesAndReadsThemBack) {
    const AmfCase& c = GetParam();
    ByteArrays m;
    Value ba = m.make();
    m.set(ba, "objectEncoding", Value::integer(c.encoding));
    m.call(ba, "writeObject", {c.value(m)});
    EXPECT_EQ(hex(m.of(ba)->bytes), c.bytes);
    m.set(ba, "position", Value::integer(0));
    Value back = m.call(ba, "readObject");
    EXPECT_EQ(m.text(back), c.readBack);
    EXPECT_EQ(m.text(m.get(ba, "bytesAvailable")), "0");
}

Value intVector(ByteArrays& m, ClassObject* type, std::vector<Value> items, bool fixed) {
    Value v = m.Machine::make(type);
    for (auto& i : items) m.call(v, "push", {i});
    m.set(v, "fixed", Value::boolean(fixed));
    return v;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ByteArrayAmf,
    ::testing::Values(
        AmfCase{"amf3_undefined", 3, [](ByteArrays&) { return Value(); }, "00", "undefined"},
        AmfCase{"amf3_true", 3, [](ByteArrays&) { return Value::boolean(true); }, "03", "true"},
        AmfCase{"amf3_small_int", 3, [](ByteArrays&) { return Value::integer(300); }, "04822c", "300"},
        AmfCase{"amf3_negative_int", 3, [](ByteArrays&) { return Value::integer(-1); }, "04ffffffff", "-1"},
        AmfCase{"amf3_int_too_wide_is_double", 3, [](ByteArrays&) { return Value::integer(1 << 28); }, "0541b0000000000000", "268435456"},
        AmfCase{"amf3_string", 3, [](ByteArrays& m) { return m.str("test"); }, "060974657374", "test"},
        AmfCase{"amf3_array_repeats_by_reference", 3,
                [](ByteArrays& m) {
                    Value s = m.str("ab");
                    return Value::object(m.vm.newArray({s, s}));
                },
                "090501060561620600", "ab,ab"},
        AmfCase{"amf3_uint_vector", 3,
                [](ByteArrays& m) {
                    return intVector(m, m.vm.classes.vectorUint, {Value::integer(100), Value::integer(200), Value::integer(300)}, false);
                },
                "0e070000000064000000c80000012c", "100,200,300"},
        AmfCase{"amf3_fixed_int_vector", 3,
                [](ByteArrays& m) { return intVector(m, m.vm.classes.vectorInt, {Value::integer(-100)}, true); },
                "0d0301ffffff9c", "-100"},
        AmfCase{"amf3_byte_array", 3, [](ByteArrays& m) { return m.withBytes({'h', 'i'}); }, "0c056869", "hi"},
        AmfCase{"amf0_number", 0, [](ByteArrays&) { return Value::integer(1); }, "003ff0000000000000", "1"},
        AmfCase{"amf0_string", 0, [](ByteArrays& m) { return m.str("hi"); }, "0200026869", "hi"},
        AmfCase{"amf0_null", 0, [](ByteArrays&) { return Value::null(); }, "05", "null"},
        AmfCase{"amf0_array", 0, [](ByteArrays& m) { return Value::object(m.vm.newArray({Value::boolean(false)})); },
                "08000000010001300100000009", "false"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ByteArrayAmf, ObjectsKeepTheirPropertiesAndSharedReferences) {
    ByteArrays m;
    Value inner = Value::object(m.vm.newObject());
    m.set(inner, "n", Value::integer(5));
    Value outer = Value::object(m.vm.newObject());
    m.set(outer, "a", inner);
    m.set(outer, "b", inner);
    for (int encoding : {0, 3}) {
        Value ba = m.make();
        m.set(ba, "objectEncoding", Value::integer(encoding));
        m.call(ba, "writeObject", {outer});
        m.set(ba, "position", Value::integer(0));
        Value back = m.call(ba, "readObject");
        EXPECT_EQ(m.text(m.get(m.get(back, "a"), "n")), "5") << encoding;
        EXPECT_EQ(m.get(back, "a").asObject(), m.get(back, "b").asObject()) << encoding;
    }
}

TEST(ByteArrayAmf, EachMachineKeepsItsOwnDefaultEncodingAndAliases) {
    ByteArrays first;
    ClassObject* ba = first.cls("flash.utils.ByteArray");
    first.set(Value::object(ba), "defaultObjectEncoding", Value::integer(0));
    Value fn = first.vm.getProperty(Value::object(first.vm.builtinGlobal()),
                                    Name::qname(first.vm.ns(NsKind::Public, u"flash.net"), first.vm.str("registerClassAlias")));
    first.vm.call(fn, Value::null(), std::vector<Value>{first.str("re"), Value::object(first.vm.classes.regexp)});
    EXPECT_EQ(first.text(first.get(first.make(), "objectEncoding")), "0");
    ByteArrays second; // a movie started later starts from Flash Player's defaults
    EXPECT_EQ(second.text(second.get(second.make(), "objectEncoding")), "3");
    EXPECT_EQ(aliasOfClass(second.vm, second.vm.classes.regexp), u"");
    EXPECT_EQ(aliasOfClass(first.vm, first.vm.classes.regexp), u"re");
}

TEST(ByteArrayAmf, TruncatedDataThrowsWithoutReadingPastTheEnd) {
    ByteArrays m;
    // An array claiming a million elements in six bytes, and a string longer than the data.
    for (std::vector<uint8_t> bytes : {std::vector<uint8_t>{0x09, 0xFF, 0xFF, 0xFF, 0x7F, 0x01},
                                       std::vector<uint8_t>{0x06, 0x7F, 'a'}}) {
        Value ba = m.withBytes(bytes);
        EXPECT_NE(m.error([&] { m.call(ba, "readObject"); }), "");
    }
}

} // namespace
} // namespace yx::avm2::test
