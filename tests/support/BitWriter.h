#pragma once
// Writes what yx::format::BitReader reads: little-endian integers, MSB-first bit fields.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace yx::testing {

class BitWriter {
public:
    void u8(uint8_t v);
    void u16(uint16_t v);
    void u32(uint32_t v);
    void s16(int16_t v) { u16(uint16_t(v)); }
    void f16(float v);
    void f32(float v);
    void fixed8(double v) { s16(int16_t(v * 256)); }
    void ufixed8(double v) { u16(uint16_t(v * 256)); }
    void fixed16(double v) { u32(uint32_t(int32_t(v * 65536))); }
    void encodedU32(uint32_t v);
    void cstring(std::string_view s);
    void bytes(std::span<const uint8_t> b);
    void ub(unsigned bits, uint32_t v);
    void sb(unsigned bits, int32_t v) { ub(bits, uint32_t(v)); }
    void flag(bool v) { ub(1, v ? 1 : 0); }
    void align();

    std::vector<uint8_t>& data() { align(); return data_; }

    // Smallest field widths that hold the values (at least 1 bit for signed fields).
    static unsigned unsignedBits(uint32_t v);
    static unsigned signedBits(int32_t v);

private:
    std::vector<uint8_t> data_;
    unsigned bitPos_ = 0; // bits used in the last byte; 0 = aligned
};

} // namespace yx::testing
