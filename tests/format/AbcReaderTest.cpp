// Reading ABC files: pools, methods, classes, scripts and bodies as plain values, and
// damaged files refused with the offset where reading stopped.
#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "AbcBuilder.h"
#include "engine/format/Abc.h"

namespace yx::format::abc {
namespace {

using avm2::test::AbcBuilder;
using avm2::test::CodeBuilder;
using avm2::test::TraitSpec;

TEST(AbcReader, ReadsPoolsMethodsClassesAndBodies) {
    AbcBuilder b;
    uint32_t i = b.intConst(-5);
    uint32_t d = b.doubleConst(2.5);
    uint32_t name = b.publicName("Foo");
    uint32_t set = b.nsSet({b.publicNs(), b.ns(0x05, "private")});
    uint32_t late = b.multinameL(set);
    // HasOptional & 0 is zero, so the method has no flags; its two parameters show up as two
    // parameter types.
    uint32_t m = b.method(2, HasOptional & 0, b.string("fn"));
    CodeBuilder c;
    c.op(0x47);
    // The body's maxStack is 3 and it has one exception entry. It is the first body, so the
    // method's body index reads back as 0.
    b.body(m, 3, 4, 1, 2, c, {{0, 1, 0, 0, 0}});
    uint32_t cinit = b.method();
    b.body(cinit, 1, 1, 0, 1, c);
    b.addClass(name, 0, ClassSealed, m, cinit, {TraitSpec{name, 0, 1, 0}});
    // Trait kind 4 on the script reads back as a class trait, and kind 0 on the instance reads
    // back as a slot.
    b.script(cinit, {TraitSpec{name, 4, 1, 0}});

    // 100 is the base offset of the ABC data and is added to every offset reported.
    auto r = parseAbc(b.bytes(), 100);
    ASSERT_TRUE(r.ok()) << r.error().describe();
    const AbcFile& f = r.value();
    EXPECT_EQ(f.majorVersion, 46);
    EXPECT_EQ(f.ints[i], -5);
    EXPECT_EQ(f.doubles[d], 2.5);
    // Entry 0 of the double pool reads as NaN even though no value was put there.
    EXPECT_TRUE(std::isnan(f.doubles[0]));
    EXPECT_EQ(f.strings[f.multinames[name].name], "Foo");
    EXPECT_EQ(f.multinames[late].kind, MultinameKind::MultinameL);
    EXPECT_TRUE(f.multinames[late].hasRuntimeName());
    EXPECT_EQ(f.nsSets[set].size(), 2u);
    // The second namespace, built with kind 0x05, reads back as private.
    EXPECT_EQ(f.namespaces[f.nsSets[set][1]].kind, NsKind::Private);
    ASSERT_EQ(f.methods.size(), 2u);
    EXPECT_EQ(f.methods[m].paramTypes.size(), 2u);
    EXPECT_EQ(f.methods[m].body, 0);
    ASSERT_EQ(f.instances.size(), 1u);
    EXPECT_EQ(f.instances[0].flags, ClassSealed);
    EXPECT_EQ(f.instances[0].traits[0].kind, TraitKind::Slot);
    EXPECT_EQ(f.scripts[0].traits[0].kind, TraitKind::Class);
    EXPECT_EQ(f.bodies[0].maxStack, 3u);
    EXPECT_EQ(f.bodies[0].code, std::vector<uint8_t>{0x47});
    EXPECT_EQ(f.bodies[0].exceptions.size(), 1u);
    EXPECT_GT(f.bodies[0].codeOffset, 100u); // absolute, from the base offset
}

struct DamageCase {
    const char* name;
    // The bytes come from a function, so each case builds them fresh when it runs.
    std::function<std::vector<uint8_t>()> bytes;
    const char* message; // part of the error
};

// A valid file holding only a script and one body, used as the base to damage.
std::vector<uint8_t> minimal() {
    AbcBuilder b;
    CodeBuilder c;
    c.op(0x47);
    return AbcBuilder::scriptOnly(b, c);
}

class AbcDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(AbcDamage, IsRefusedWithAnOffset) {
    auto bytes = GetParam().bytes();
    // With base 1000, the error offset must lie between 1000 and 1000 plus the length, the end
    // itself included for files that stop early.
    auto r = parseAbc(bytes, 1000);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().message.find(GetParam().message), std::string::npos) << r.error().message;
    EXPECT_GE(r.error().offset, 1000u);
    EXPECT_LE(r.error().offset, 1000u + bytes.size());
}

INSTANTIATE_TEST_SUITE_P(
    Damaged, AbcDamage,
    ::testing::Values(
        DamageCase{"empty", [] { return std::vector<uint8_t>{}; }, "ends early"},
        DamageCase{"truncated_body", [] {
                       auto v = minimal();
                       // The body comes last, so dropping two bytes cuts it short.
                       v.resize(v.size() - 2);
                       return v;
                   }, "ends early"},
        DamageCase{"huge_string_count", [] {
                       // version, then int/uint/double counts 1, then a string count of 2^28.
                       return std::vector<uint8_t>{16, 0, 46, 0, 1, 1, 1, 0x80, 0x80, 0x80, 0x80, 0x01};
                   }, "too many strings"},
        DamageCase{"namespace_names_missing_string", [] {
                       // Hand-made files that stop right after the part each case damages; the
                       // expected message names what was refused.
                       return std::vector<uint8_t>{16, 0, 46, 0, 1, 1, 1, 1, 2, 0x16, 7};
                   }, "string index 7 out of range"},
        DamageCase{"unknown_namespace_kind", [] {
                       return std::vector<uint8_t>{16, 0, 46, 0, 1, 1, 1, 1, 2, 0x42, 0};
                   }, "unknown namespace kind"},
        DamageCase{"unknown_multiname_kind", [] {
                       return std::vector<uint8_t>{16, 0, 46, 0, 1, 1, 1, 1, 1, 1, 2, 0x55};
                   }, "unknown multiname kind"},
        DamageCase{"type_name_refers_forward", [] {
                       return std::vector<uint8_t>{16, 0, 46, 0, 1, 1, 1, 1, 1, 1, 2, 0x1D, 5, 0};
                   }, "type name refers forward"},
        DamageCase{"script_init_out_of_range", [] {
                       AbcBuilder b;
                       // No methods are defined, so the script's init index 3 has nothing to refer
                       // to.
                       b.script(3);
                       return b.bytes();
                   }, "method index 3 out of range"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace yx::format::abc
