#pragma once
// Running assembled ABC in a fresh machine and collecting what it traces.

#include <string>
#include <vector>

#include "AbcBuilder.h"
#include "engine/avm2/Vm.h"

namespace yx::avm2::test {

struct RunResult {
    bool loaded = false;
    std::string error; // load error
    std::string trace; // each line followed by "\n"
};

inline RunResult runAbc(const std::vector<uint8_t>& abc, Vm* vmOut = nullptr) {
    Vm local;
    Vm& vm = vmOut ? *vmOut : local;
    RunResult r;
    vm.traceOutput = [&r](std::string_view line) {
        r.trace.append(line);
        r.trace += '\n';
    };
    r.loaded = vm.loadAbc(abc, false, r.error);
    vm.traceOutput = nullptr;
    return r;
}

// Opcodes used by the tests.
namespace ops {
enum : uint8_t {
    throw_ = 0x03, kill = 0x08, label = 0x09, jump = 0x10, iftrue = 0x11, iffalse = 0x12, iflt = 0x15,
    lookupswitch = 0x1B, popscope = 0x1D, pushnull = 0x20, pushundefined = 0x21, pushbyte = 0x24,
    pushshort = 0x25, pushtrue = 0x26, pushfalse = 0x27, pushnan = 0x28, pop = 0x29, dup = 0x2A,
    swap = 0x2B, pushstring = 0x2C, pushint = 0x2D, pushdouble = 0x2F, pushscope = 0x30,
    newfunction = 0x40, call = 0x41, construct = 0x42, callproperty = 0x46, returnvoid = 0x47,
    returnvalue = 0x48, constructsuper = 0x49, constructprop = 0x4A, callpropvoid = 0x4F,
    newobject = 0x55, newarray = 0x56, newclass = 0x58, newcatch = 0x5A, findpropstrict = 0x5D,
    getlex = 0x60, setproperty = 0x61, getlocal = 0x62, setlocal = 0x63, getscopeobject = 0x65,
    getproperty = 0x66, initproperty = 0x68, getslot = 0x6C, setslot = 0x6D, convert_s = 0x70,
    convert_i = 0x73, convert_d = 0x75, coerce_a = 0x82, negate = 0x90, increment = 0x91,
    typeof_ = 0x95, not_ = 0x96, add = 0xA0, subtract = 0xA1, multiply = 0xA2, divide = 0xA3,
    modulo = 0xA4, lshift = 0xA5, urshift = 0xA7, equals = 0xAB, strictequals = 0xAC,
    lessthan = 0xAD, getlocal0 = 0xD0, getlocal1 = 0xD1, setlocal1 = 0xD5,
};
} // namespace ops

} // namespace yx::avm2::test
