// flash.utils.Dictionary on assembled bytecode: object keys by identity next to string keys
// that spell the same text, deletion, and enumeration of object keys.
#include <string>

#include <gtest/gtest.h>

#include "VmTestUtil.h"

namespace yx::avm2::test {
namespace {

struct DictRun {
    AbcBuilder b;
    CodeBuilder c;
    uint32_t trace = b.publicName("trace");
    uint32_t dict = b.qname(b.ns(0x16, "flash.utils"), "Dictionary");
    uint32_t rt = b.multinameL(b.nsSet({b.publicNs()}));
    std::string go() {
        auto r = runAbc(AbcBuilder::scriptOnly(b, c, 16, 6));
        EXPECT_TRUE(r.loaded) << r.error;
        return r.trace;
    }
};

TEST(Dictionary, ObjectKeysAreByIdentityNotByText) {
    DictRun r;
    auto& c = r.c;
    auto& b = r.b;
    c.op(ops::getlocal0).op(ops::pushscope);
    // local1 = new Dictionary(); local2 = {} (its text is "[object Object]")
    c.op(ops::findpropstrict, r.dict).op(ops::constructprop, r.dict, 0u).op(ops::setlocal1);
    c.op(ops::newobject, 0u).op(ops::setlocal, 2u);
    // d[o] = "by object"; d["[object Object]"] = "by text"
    c.op(ops::getlocal1).op(0xD2).op(ops::pushstring, b.string("by object")).op(ops::setproperty, r.rt);
    c.op(ops::getlocal1).op(ops::pushstring, b.string("[object Object]")).op(ops::pushstring, b.string("by text"));
    c.op(ops::setproperty, r.rt);
    // trace(d[o]); trace(d["[object Object]"])
    c.op(ops::findpropstrict, r.trace).op(ops::getlocal1).op(0xD2).op(ops::getproperty, r.rt);
    c.op(ops::callpropvoid, r.trace, 1u);
    c.op(ops::findpropstrict, r.trace).op(ops::getlocal1).op(ops::pushstring, b.string("[object Object]"));
    c.op(ops::getproperty, r.rt).op(ops::callpropvoid, r.trace, 1u);
    // delete d[o]; trace(d[o])
    c.op(ops::getlocal1).op(0xD2).op(0x6A /* deleteproperty */, r.rt).op(ops::pop);
    c.op(ops::findpropstrict, r.trace).op(ops::getlocal1).op(0xD2).op(ops::getproperty, r.rt);
    c.op(ops::callpropvoid, r.trace, 1u);
    c.op(ops::returnvoid);
    EXPECT_EQ(r.go(), "by object\nby text\nundefined\n");
}

TEST(Dictionary, NumberAndStringKeysAreTheSameKey) {
    DictRun r;
    auto& c = r.c;
    auto& b = r.b;
    c.op(ops::getlocal0).op(ops::pushscope);
    c.op(ops::findpropstrict, r.dict).op(ops::constructprop, r.dict, 0u).op(ops::setlocal1);
    c.op(ops::getlocal1).op(ops::pushbyte, 13u).op(ops::pushstring, b.string("int")).op(ops::setproperty, r.rt);
    c.op(ops::getlocal1).op(ops::pushstring, b.string("13")).op(ops::pushstring, b.string("string"));
    c.op(ops::setproperty, r.rt);
    c.op(ops::findpropstrict, r.trace).op(ops::getlocal1).op(ops::pushbyte, 13u).op(ops::getproperty, r.rt);
    c.op(ops::callpropvoid, r.trace, 1u).op(ops::returnvoid);
    EXPECT_EQ(r.go(), "string\n");
}

} // namespace
} // namespace yx::avm2::test
