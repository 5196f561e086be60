#include "engine/avm2/Opcodes.h"

#include <array>
#include <cstddef>
#include <iterator>

namespace yx::avm2 {

namespace {

struct Table {
    std::array<OpInfo, 256> ops{};

    void def(uint8_t code, const char* name, Operands o, int pops, int pushes, Ref a = Ref::None,
             Ref b = Ref::None) {
        OpInfo& i = ops[code];
        i.name = name;
        i.operands = o;
        i.pops = int8_t(pops);
        i.pushes = int8_t(pushes);
        i.refA = a;
        i.refB = b;
    }
    OpInfo& at(uint8_t c) { return ops[c]; }

    Table() {
        using O = Operands;
        def(op::bkpt, "bkpt", O::None, 0, 0);
        def(op::nop, "nop", O::None, 0, 0);
        def(op::throw_, "throw", O::None, 1, 0);
        at(op::throw_).ends = true;
        def(op::getsuper, "getsuper", O::U30, 1, 1, Ref::Multiname);
        def(op::setsuper, "setsuper", O::U30, 2, 0, Ref::Multiname);
        def(op::dxns, "dxns", O::U30, 0, 0, Ref::String);
        def(op::dxnslate, "dxnslate", O::None, 1, 0);
        def(op::kill, "kill", O::U30, 0, 0, Ref::Local);
        def(op::label, "label", O::None, 0, 0);
        const uint8_t cond2[] = {op::ifnlt, op::ifnle, op::ifngt, op::ifnge, op::ifeq, op::ifne,
                                 op::iflt, op::ifle, op::ifgt, op::ifge, op::ifstricteq, op::ifstrictne};
        const char* cond2Names[] = {"ifnlt", "ifnle", "ifngt", "ifnge", "ifeq", "ifne",
                                    "iflt", "ifle", "ifgt", "ifge", "ifstricteq", "ifstrictne"};
        for (int i = 0; i < 12; ++i) {
            def(cond2[i], cond2Names[i], O::Branch, 2, 0);
            at(cond2[i]).branch = true;
        }
        def(op::jump, "jump", O::Branch, 0, 0);
        at(op::jump).branch = at(op::jump).ends = true;
        def(op::iftrue, "iftrue", O::Branch, 1, 0);
        def(op::iffalse, "iffalse", O::Branch, 1, 0);
        at(op::iftrue).branch = at(op::iffalse).branch = true;
        def(op::lookupswitch, "lookupswitch", O::Switch, 1, 0);
        at(op::lookupswitch).ends = at(op::lookupswitch).branch = true;
        def(op::pushwith, "pushwith", O::None, 1, 0);
        at(op::pushwith).scope = 1;
        def(op::popscope, "popscope", O::None, 0, 0);
        at(op::popscope).scope = -1;
        def(op::nextname, "nextname", O::None, 2, 1);
        def(op::hasnext, "hasnext", O::None, 2, 1);
        def(op::pushnull, "pushnull", O::None, 0, 1);
        def(op::pushundefined, "pushundefined", O::None, 0, 1);
        def(op::nextvalue, "nextvalue", O::None, 2, 1);
        def(op::pushbyte, "pushbyte", O::U8, 0, 1);
        def(op::pushshort, "pushshort", O::U30, 0, 1);
        def(op::pushtrue, "pushtrue", O::None, 0, 1);
        def(op::pushfalse, "pushfalse", O::None, 0, 1);
        def(op::pushnan, "pushnan", O::None, 0, 1);
        def(op::pop, "pop", O::None, 1, 0);
        def(op::dup, "dup", O::None, 1, 2);
        def(op::swap, "swap", O::None, 2, 2);
        def(op::pushstring, "pushstring", O::U30, 0, 1, Ref::String);
        def(op::pushint, "pushint", O::U30, 0, 1, Ref::Int);
        def(op::pushuint, "pushuint", O::U30, 0, 1, Ref::UInt);
        def(op::pushdouble, "pushdouble", O::U30, 0, 1, Ref::Double);
        def(op::pushscope, "pushscope", O::None, 1, 0);
        at(op::pushscope).scope = 1;
        def(op::pushnamespace, "pushnamespace", O::U30, 0, 1, Ref::Namespace);
        def(op::hasnext2, "hasnext2", O::U30U30, 0, 1, Ref::Local, Ref::Local);
        const char* loads[] = {"li8", "li16", "li32", "lf32", "lf64"};
        for (int i = 0; i < 5; ++i) def(uint8_t(op::li8 + i), loads[i], O::None, 1, 1);
        const char* stores[] = {"si8", "si16", "si32", "sf32", "sf64"};
        for (int i = 0; i < 5; ++i) def(uint8_t(op::si8 + i), stores[i], O::None, 2, 0);
        def(op::newfunction, "newfunction", O::U30, 0, 1, Ref::Method);
        def(op::call, "call", O::U30, 2, 1, Ref::Count);
        def(op::construct, "construct", O::U30, 1, 1, Ref::Count);
        def(op::callmethod, "callmethod", O::U30U30, 1, 1, Ref::None, Ref::Count);
        def(op::callstatic, "callstatic", O::U30U30, 1, 1, Ref::Method, Ref::Count);
        def(op::callsuper, "callsuper", O::U30U30, 1, 1, Ref::Multiname, Ref::Count);
        def(op::callproperty, "callproperty", O::U30U30, 1, 1, Ref::Multiname, Ref::Count);
        def(op::returnvoid, "returnvoid", O::None, 0, 0);
        def(op::returnvalue, "returnvalue", O::None, 1, 0);
        at(op::returnvoid).ends = at(op::returnvalue).ends = true;
        def(op::constructsuper, "constructsuper", O::U30, 1, 0, Ref::Count);
        def(op::constructprop, "constructprop", O::U30U30, 1, 1, Ref::Multiname, Ref::Count);
        def(op::callproplex, "callproplex", O::U30U30, 1, 1, Ref::Multiname, Ref::Count);
        def(op::callsupervoid, "callsupervoid", O::U30U30, 1, 0, Ref::Multiname, Ref::Count);
        def(op::callpropvoid, "callpropvoid", O::U30U30, 1, 0, Ref::Multiname, Ref::Count);
        def(op::sxi1, "sxi1", O::None, 1, 1);
        def(op::sxi8, "sxi8", O::None, 1, 1);
        def(op::sxi16, "sxi16", O::None, 1, 1);
        def(op::applytype, "applytype", O::U30, 1, 1, Ref::Count);
        def(op::newobject, "newobject", O::U30, 0, 1, Ref::Count);
        def(op::newarray, "newarray", O::U30, 0, 1, Ref::Count);
        def(op::newactivation, "newactivation", O::None, 0, 1);
        def(op::newclass, "newclass", O::U30, 1, 1, Ref::Class);
        def(op::getdescendants, "getdescendants", O::U30, 1, 1, Ref::Multiname);
        def(op::newcatch, "newcatch", O::U30, 0, 1, Ref::Exception);
        def(op::findpropstrict, "findpropstrict", O::U30, 0, 1, Ref::Multiname);
        def(op::findproperty, "findproperty", O::U30, 0, 1, Ref::Multiname);
        def(op::finddef, "finddef", O::U30, 0, 1, Ref::Multiname);
        def(op::getlex, "getlex", O::U30, 0, 1, Ref::Multiname);
        def(op::setproperty, "setproperty", O::U30, 2, 0, Ref::Multiname);
        def(op::getlocal, "getlocal", O::U30, 0, 1, Ref::Local);
        def(op::setlocal, "setlocal", O::U30, 1, 0, Ref::Local);
        def(op::getglobalscope, "getglobalscope", O::None, 0, 1);
        def(op::getscopeobject, "getscopeobject", O::U8, 0, 1);
        def(op::getproperty, "getproperty", O::U30, 1, 1, Ref::Multiname);
        def(op::getouterscope, "getouterscope", O::U30, 0, 1);
        def(op::initproperty, "initproperty", O::U30, 2, 0, Ref::Multiname);
        def(op::deleteproperty, "deleteproperty", O::U30, 1, 1, Ref::Multiname);
        def(op::getslot, "getslot", O::U30, 1, 1);
        def(op::setslot, "setslot", O::U30, 2, 0);
        def(op::getglobalslot, "getglobalslot", O::U30, 0, 1);
        def(op::setglobalslot, "setglobalslot", O::U30, 1, 0);
        const uint8_t unary[] = {op::convert_s, op::esc_xelem, op::esc_xattr, op::convert_i,
                                 op::convert_u, op::convert_d, op::convert_b, op::convert_o,
                                 op::checkfilter, op::coerce_b, op::coerce_a, op::coerce_i,
                                 op::coerce_d, op::coerce_s, op::coerce_u, op::coerce_o,
                                 op::negate, op::increment, op::decrement, op::typeof_,
                                 op::not_, op::bitnot_, op::increment_i, op::decrement_i,
                                 op::negate_i, op::sxi1, op::sxi8, op::sxi16};
        const char* unaryNames[] = {"convert_s", "esc_xelem", "esc_xattr", "convert_i",
                                    "convert_u", "convert_d", "convert_b", "convert_o",
                                    "checkfilter", "coerce_b", "coerce_a", "coerce_i",
                                    "coerce_d", "coerce_s", "coerce_u", "coerce_o",
                                    "negate", "increment", "decrement", "typeof",
                                    "not", "bitnot", "increment_i", "decrement_i",
                                    "negate_i", "sxi1", "sxi8", "sxi16"};
        for (size_t i = 0; i < std::size(unary); ++i) def(unary[i], unaryNames[i], O::None, 1, 1);
        def(op::coerce, "coerce", O::U30, 1, 1, Ref::Multiname);
        def(op::astype, "astype", O::U30, 1, 1, Ref::Multiname);
        def(op::istype, "istype", O::U30, 1, 1, Ref::Multiname);
        def(op::astypelate, "astypelate", O::None, 2, 1);
        def(op::istypelate, "istypelate", O::None, 2, 1);
        def(op::inclocal, "inclocal", O::U30, 0, 0, Ref::Local);
        def(op::declocal, "declocal", O::U30, 0, 0, Ref::Local);
        def(op::inclocal_i, "inclocal_i", O::U30, 0, 0, Ref::Local);
        def(op::declocal_i, "declocal_i", O::U30, 0, 0, Ref::Local);
        const uint8_t binary[] = {op::add, op::subtract, op::multiply, op::divide, op::modulo,
                                  op::lshift, op::rshift, op::urshift, op::bitand_, op::bitor_,
                                  op::bitxor_, op::equals, op::strictequals, op::lessthan,
                                  op::lessequals, op::greaterthan, op::greaterequals,
                                  op::instanceof, op::in, op::add_i, op::subtract_i,
                                  op::multiply_i};
        const char* binaryNames[] = {"add", "subtract", "multiply", "divide", "modulo",
                                     "lshift", "rshift", "urshift", "bitand", "bitor",
                                     "bitxor", "equals", "strictequals", "lessthan",
                                     "lessequals", "greaterthan", "greaterequals",
                                     "instanceof", "in", "add_i", "subtract_i", "multiply_i"};
        for (size_t i = 0; i < std::size(binary); ++i) def(binary[i], binaryNames[i], O::None, 2, 1);
        for (int i = 0; i < 4; ++i) {
            static const char* g[] = {"getlocal_0", "getlocal_1", "getlocal_2", "getlocal_3"};
            static const char* s[] = {"setlocal_0", "setlocal_1", "setlocal_2", "setlocal_3"};
            def(uint8_t(op::getlocal0 + i), g[i], O::None, 0, 1);
            def(uint8_t(op::setlocal0 + i), s[i], O::None, 1, 0);
        }
        def(op::debug, "debug", O::Debug, 0, 0);
        def(op::debugline, "debugline", O::U30, 0, 0);
        def(op::debugfile, "debugfile", O::U30, 0, 0, Ref::String);
        def(op::bkptline, "bkptline", O::U30, 0, 0);
        def(op::timestamp, "timestamp", O::None, 0, 0);
        for (auto& i : ops)
            if (i.refA == Ref::Count || i.refB == Ref::Count) i.popsArgc = true;
        for (auto& i : ops)
            if (i.refA == Ref::Multiname) i.popsName = true;
    }
};

} // namespace

const OpInfo& opInfo(uint8_t code) {
    static const Table table;
    return table.ops[code];
}

} // namespace yx::avm2
