// Push, Pop, PushDuplicate, StackSwap, StoreRegister, ConstantPool.
#include "engine/avm1/Convert.h"
#include "engine/avm1/Interpreter.h"

#include <cstring>

namespace yx::avm1 {

namespace {


void opPush(Exec& x, const uint8_t* d, size_t n) {
    Payload p(d, n);
    while (!p.atEnd()) {
        uint8_t type = p.u8();
        switch (type) {
        case 0: {
            std::string s = p.str();
            if (!p.ok()) return;
            x.push(movieText(std::move(s), x.f.version));
            break;
        }
        case 1: {
            uint32_t bits = p.u32();
            if (!p.ok()) return;
            float fl;
            std::memcpy(&fl, &bits, 4);
            x.push(static_cast<double>(fl));
            break;
        }
        case 2:
            x.push(Value::null());
            break;
        case 3:
            x.push(Value());
            break;
        case 4: {
            uint8_t r = p.u8();
            if (!p.ok()) return;
            x.push(r < x.f.regs.size() ? x.f.regs[r] : Value());
            break;
        }
        case 5: {
            uint8_t b = p.u8();
            if (!p.ok()) return;
            x.push(b != 0);
            break;
        }
        case 6: {
            // The two 32-bit halves are stored high word first.
            uint32_t hi = p.u32();
            uint32_t lo = p.u32();
            if (!p.ok()) return;
            uint64_t bits = (static_cast<uint64_t>(hi) << 32) | lo;
            double d;
            std::memcpy(&d, &bits, 8);
            x.push(d);
            break;
        }
        case 7: {
            uint32_t v = p.u32();
            if (!p.ok()) return;
            x.push(static_cast<double>(static_cast<int32_t>(v)));
            break;
        }
        case 8:
        case 9: {
            uint16_t i = type == 8 ? p.u8() : p.u16();
            if (!p.ok()) return;
            const auto& pool = x.f.pool;
            x.push(pool && i < pool->size() ? Value((*pool)[i]) : Value());
            break;
        }
        default:
            return; // unknown type: the rest of the record cannot be read
        }
    }
}

void opPop(Exec& x, const uint8_t*, size_t) { x.pop(); }

void opDup(Exec& x, const uint8_t*, size_t) {
    Value v = x.top();
    x.push(std::move(v));
}

void opSwap(Exec& x, const uint8_t*, size_t) {
    Value a = x.pop();
    Value b = x.pop();
    x.push(std::move(a));
    x.push(std::move(b));
}

void opStoreRegister(Exec& x, const uint8_t* d, size_t n) {
    Payload p(d, n);
    uint8_t r = p.u8();
    if (!p.ok()) return;
    if (r < x.f.regs.size()) x.f.regs[r] = x.top();
}

void opConstantPool(Exec& x, const uint8_t* d, size_t n) {
    Payload p(d, n);
    uint16_t count = p.u16();
    auto pool = std::make_shared<ConstantPool>();
    pool->reserve(count);
    for (uint16_t i = 0; i < count && p.ok() && !p.atEnd(); ++i) pool->push_back(movieText(p.str(), x.f.version));
    x.f.pool = std::move(pool);
}

} // namespace

void registerStackOps(OpTable& t) {
    t.set(0x96, opPush);
    t.set(0x17, opPop);
    t.set(0x4C, opDup);
    t.set(0x4D, opSwap);
    t.set(0x87, opStoreRegister);
    t.set(0x88, opConstantPool);
}

} // namespace yx::avm1
