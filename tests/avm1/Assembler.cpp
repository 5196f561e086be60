/*
 * Builds action bytecode into a byte buffer for test fixtures. Each emitter appends one record
 * through record(), which writes the action code and, when the code has its high bit set, a
 * little-endian 16-bit payload length and then the payload. Jumps are written with a zero offset
 * and noted as fixups. bytes() resolves the fixups against the label table on a copy, so a label
 * may be declared after the jump that uses it and the builder can be read more than once.
 * Function, try and with bodies are assembled in their own Asm and spliced in after their header
 * record.
 */
#include "Assembler.h"

#include <cstring>
#include <stdexcept>

namespace yx::avm1::testing {

namespace {
// Low byte first; every multi-byte field this builder writes uses this order.
void u16(std::vector<uint8_t>& v, uint16_t x) {
    v.push_back(static_cast<uint8_t>(x & 0xFF));
    v.push_back(static_cast<uint8_t>(x >> 8));
}
void u32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
void str(std::vector<uint8_t>& v, const std::string& s) {
    v.insert(v.end(), s.begin(), s.end());
    v.push_back(0);
}
} // namespace

// Codes below 0x80 get only the code byte, and any payload passed with them is dropped;
// op(Op::Add2), for example, emits the single byte 0x47.
Asm& Asm::record(uint8_t code, const std::vector<uint8_t>& payload) {
    code_.push_back(code);
    if (code & 0x80) {
        u16(code_, static_cast<uint16_t>(payload.size()));
        code_.insert(code_.end(), payload.begin(), payload.end());
    }
    return *this;
}

Asm& Asm::op(Op o) { return record(static_cast<uint8_t>(o), {}); }

// Each item becomes a type byte followed by its value, and all items of one call share a single
// record.
Asm& Asm::push(std::initializer_list<PushItem> items) {
    std::vector<uint8_t> p;
    for (const auto& it : items) {
        std::visit(
            [&](auto&& x) {
                using T = std::decay_t<decltype(x)>;
                if constexpr (std::is_same_v<T, std::string>) {
                    p.push_back(0);
                    str(p, x);
                } else if constexpr (std::is_same_v<T, double>) {
                    // High 32-bit word first, each word little-endian: 1.0 (bits
                    // 0x3FF0000000000000) becomes 00 00 F0 3F 00 00 00 00.
                    p.push_back(6);
                    uint64_t bits;
                    std::memcpy(&bits, &x, 8);
                    u32(p, static_cast<uint32_t>(bits >> 32));
                    u32(p, static_cast<uint32_t>(bits));
                } else if constexpr (std::is_same_v<T, int>) {
                    p.push_back(7);
                    // Negative ints go out in two's complement, so -1 is FF FF FF FF.
                    u32(p, static_cast<uint32_t>(x));
                } else if constexpr (std::is_same_v<T, bool>) {
                    p.push_back(5);
                    p.push_back(x ? 1 : 0);
                } else if constexpr (std::is_same_v<T, Undef>) {
                    p.push_back(3);
                } else if constexpr (std::is_same_v<T, Null>) {
                    p.push_back(2);
                } else if constexpr (std::is_same_v<T, Reg>) {
                    p.push_back(4);
                    p.push_back(x.n);
                }
            },
            it.v);
    }
    return record(0x96, p);
}

// Small indexes take the one-byte form: 5 gives {8, 5}, while 300 gives {9, 0x2C, 0x01}.
Asm& Asm::pushConst(uint16_t index) {
    std::vector<uint8_t> p;
    if (index < 256) {
        p = {8, static_cast<uint8_t>(index)};
    } else {
        p = {9};
        u16(p, index);
    }
    return record(0x96, p);
}

Asm& Asm::constantPool(const std::vector<std::string>& strings) {
    std::vector<uint8_t> p;
    u16(p, static_cast<uint16_t>(strings.size()));
    for (auto& s : strings) str(p, s);
    return record(0x88, p);
}

Asm& Asm::storeRegister(uint8_t r) { return record(0x87, {r}); }

Asm& Asm::label(const std::string& name) {
    // Records the offset of the next record. Redefining a name moves it. Offsets are local to this
    // Asm, so a nested body cannot target an outer label; its own bytes() throws for it.
    labels_[name] = code_.size();
    return *this;
}

Asm& Asm::jump(const std::string& l) {
    // Emits 0x99, length 2 and two zero bytes. The fixup points at those zeros, and its base is
    // the end of the record, since the offset counts from there.
    record(0x99, {0, 0});
    fixups_.push_back({code_.size() - 2, code_.size(), l});
    return *this;
}

Asm& Asm::ifTrue(const std::string& l) {
    record(0x9D, {0, 0});
    fixups_.push_back({code_.size() - 2, code_.size(), l});
    return *this;
}

Asm& Asm::gotoFrame(uint16_t frame) {
    std::vector<uint8_t> p;
    u16(p, frame);
    return record(0x81, p);
}

Asm& Asm::gotoLabel(const std::string& l) {
    std::vector<uint8_t> p;
    str(p, l);
    return record(0x8C, p);
}

Asm& Asm::setTarget(const std::string& t) {
    std::vector<uint8_t> p;
    str(p, t);
    return record(0x8B, p);
}

Asm& Asm::getUrl(const std::string& url, const std::string& target) {
    std::vector<uint8_t> p;
    str(p, url);
    str(p, target);
    return record(0x83, p);
}

Asm& Asm::gotoFrame2(bool play) { return record(0x9F, {static_cast<uint8_t>(play ? 1 : 0)}); }

Asm& Asm::defineFunction(const std::string& name, const std::vector<std::string>& params,
                         const std::function<void(Asm&)>& body) {
    // The body is built separately so that its labels resolve relative to its own start.
    Asm b;
    body(b);
    auto bb = b.bytes();
    std::vector<uint8_t> p;
    str(p, name);
    u16(p, static_cast<uint16_t>(params.size()));
    for (auto& s : params) str(p, s);
    // The header stores the body size, but the body bytes follow the record and are not counted in
    // its length field.
    u16(p, static_cast<uint16_t>(bb.size()));
    record(0x9B, p);
    code_.insert(code_.end(), bb.begin(), bb.end());
    return *this;
}

Asm& Asm::defineFunction2(const std::string& name, uint8_t registers, uint16_t flags,
                          const std::vector<Param2>& params, const std::function<void(Asm&)>& body) {
    Asm b;
    body(b);
    auto bb = b.bytes();
    std::vector<uint8_t> p;
    str(p, name);
    u16(p, static_cast<uint16_t>(params.size()));
    p.push_back(registers);
    u16(p, flags);
    for (auto& prm : params) {
        // Each parameter is a register byte followed by its null-terminated name.
        p.push_back(prm.reg);
        str(p, prm.name);
    }
    u16(p, static_cast<uint16_t>(bb.size()));
    record(0x8E, p);
    code_.insert(code_.end(), bb.begin(), bb.end());
    return *this;
}

Asm& Asm::tryBlock(const std::function<void(Asm&)>& body, const std::string& catchVar,
                   const std::function<void(Asm&)>& handler, const std::function<void(Asm&)>& fin,
                   int catchRegister) {
    Asm t, c, f;
    // An empty callback leaves its block empty, and its flag bit stays clear.
    if (body) body(t);
    if (handler) handler(c);
    if (fin) fin(f);
    auto tb = t.bytes(), cb = c.bytes(), fb = f.bytes();
    // The try block ends with a jump over the catch block, as compilers emit it.
    if (handler) {
        // Appended before tb.size() is read, so the try size includes it. Its offset equals the
        // catch size, so control lands at the start of the finally block.
        tb.push_back(0x99);
        u16(tb, 2);
        u16(tb, static_cast<uint16_t>(cb.size()));
    }
    // Bit 1 means a catch is present, bit 2 a finally, and bit 4 that the caught value goes to a
    // register.
    uint8_t flags = (handler ? 1 : 0) | (fin ? 2 : 0) | (catchRegister >= 0 ? 4 : 0);
    std::vector<uint8_t> p{flags};
    u16(p, static_cast<uint16_t>(tb.size()));
    u16(p, static_cast<uint16_t>(cb.size()));
    u16(p, static_cast<uint16_t>(fb.size()));
    // The register byte takes the place of the catch variable's name.
    if (catchRegister >= 0)
        p.push_back(static_cast<uint8_t>(catchRegister));
    else
        str(p, catchVar);
    record(0x8F, p);
    code_.insert(code_.end(), tb.begin(), tb.end());
    code_.insert(code_.end(), cb.begin(), cb.end());
    code_.insert(code_.end(), fb.begin(), fb.end());
    return *this;
}

Asm& Asm::with(const std::function<void(Asm&)>& body) {
    Asm b;
    body(b);
    auto bb = b.bytes();
    std::vector<uint8_t> p;
    u16(p, static_cast<uint16_t>(bb.size()));
    record(0x94, p);
    code_.insert(code_.end(), bb.begin(), bb.end());
    return *this;
}

// No code or length bytes are added, but later label offsets still count these bytes.
Asm& Asm::raw(std::initializer_list<uint8_t> bytes) {
    code_.insert(code_.end(), bytes.begin(), bytes.end());
    return *this;
}

// Negative offsets wrap to 16 bits. A jump at offset 0 back to a label at 0 has base 5, offset -5,
// and so writes FB FF.
std::vector<uint8_t> Asm::bytes() const {
    std::vector<uint8_t> out = code_;
    for (auto& f : fixups_) {
        auto it = labels_.find(f.label);
        if (it == labels_.end()) throw std::runtime_error("unknown label " + f.label);
        int off = static_cast<int>(it->second) - static_cast<int>(f.base);
        out[f.at] = static_cast<uint8_t>(off & 0xFF);
        out[f.at + 1] = static_cast<uint8_t>((off >> 8) & 0xFF);
    }
    return out;
}

// The trailing 0 is the End action that ends the stream.
std::vector<uint8_t> Asm::finish() const {
    auto out = bytes();
    out.push_back(0);
    return out;
}

} // namespace yx::avm1::testing
