#include "BitWriter.h"

#include <bit>
#include <cmath>

namespace yx::testing {

void BitWriter::align() { bitPos_ = 0; }

void BitWriter::u8(uint8_t v) {
    align();
    data_.push_back(v);
}

void BitWriter::u16(uint16_t v) {
    u8(uint8_t(v));
    u8(uint8_t(v >> 8));
}

void BitWriter::u32(uint32_t v) {
    u16(uint16_t(v));
    u16(uint16_t(v >> 16));
}

void BitWriter::f16(float v) {
    // Enough for the values tests use: normal numbers and zero, truncating the mantissa.
    uint32_t b = std::bit_cast<uint32_t>(v);
    uint16_t sign = uint16_t((b >> 16) & 0x8000);
    int exp = int((b >> 23) & 0xFF) - 127 + 15;
    uint16_t h = sign;
    if ((b & 0x7FFFFFFF) != 0 && exp > 0 && exp < 31) h |= uint16_t(exp << 10 | (b >> 13 & 0x3FF));
    u16(h);
}

void BitWriter::f32(float v) { u32(std::bit_cast<uint32_t>(v)); }

void BitWriter::encodedU32(uint32_t v) {
    do {
        uint8_t b = v & 0x7F;
        v >>= 7;
        u8(v ? b | 0x80 : b);
    } while (v);
}

void BitWriter::cstring(std::string_view s) {
    align();
    data_.insert(data_.end(), s.begin(), s.end());
    data_.push_back(0);
}

void BitWriter::bytes(std::span<const uint8_t> b) {
    align();
    data_.insert(data_.end(), b.begin(), b.end());
}

void BitWriter::ub(unsigned bits, uint32_t v) {
    for (int i = int(bits) - 1; i >= 0; --i) {
        if (bitPos_ == 0) data_.push_back(0);
        if (v >> i & 1) data_.back() |= uint8_t(0x80 >> bitPos_);
        bitPos_ = (bitPos_ + 1) % 8;
    }
}

unsigned BitWriter::unsignedBits(uint32_t v) { return v ? unsigned(std::bit_width(v)) : 0; }

unsigned BitWriter::signedBits(int32_t v) {
    uint32_t magnitude = v < 0 ? ~uint32_t(v) : uint32_t(v);
    return unsigned(std::bit_width(magnitude)) + 1;
}

} // namespace yx::testing
