/*
 * Implements the bounds-checked primitives behind the reader. Every byte-aligned read goes through
 * need(), which first discards a partly read byte and then either confirms that n bytes remain or
 * calls fail(). A read that fails yields zero or empty, and every later read fails as well. Bit
 * reads in ub() move bitPos_ through data_[pos_] and carry into pos_ once a byte is used up. sb()
 * and fb() build on ub(), and the multi-byte integers are put together from single bytes in
 * little-endian order.
 */
#include "engine/format/BitReader.h"

#include <bit>
#include <cstring>

namespace yx::format {

// Only moves on when bits were taken from the current byte, so an aligned reader stays where it is
// and a second align() changes nothing.
void BitReader::dropPartialByte() {
    if (bitPos_ != 0) {
        bitPos_ = 0;
        ++pos_;
    }
}

bool BitReader::need(size_t n) {
    dropPartialByte();
    // pos_ never passes data_.size(), so the subtraction cannot wrap, and comparing what remains
    // with n avoids computing pos_ + n for a huge n.
    if (failed_ || data_.size() - pos_ < n) {
        fail();
        return false;
    }
    return true;
}

uint8_t BitReader::u8() {
    if (!need(1)) return 0;
    return data_[pos_++];
}

uint16_t BitReader::u16() {
    if (!need(2)) return 0;
    // Little-endian: the bytes 0x34 0x12 give 0x1234.
    uint16_t v = uint16_t(data_[pos_] | data_[pos_ + 1] << 8);
    pos_ += 2;
    return v;
}

uint32_t BitReader::u32() {
    if (!need(4)) return 0;
    uint32_t v = uint32_t(data_[pos_]) | uint32_t(data_[pos_ + 1]) << 8 |
                 uint32_t(data_[pos_ + 2]) << 16 | uint32_t(data_[pos_ + 3]) << 24;
    pos_ += 4;
    return v;
}

uint64_t BitReader::u64() {
    // Low word first; if the first u32() fails, the second fails too and the result is 0.
    uint64_t lo = u32();
    uint64_t hi = u32();
    return hi << 32 | lo;
}

float BitReader::f16() {
    uint16_t h = u16();
    // Rebiases the 5-bit exponent from 15 to 127 and widens the 10-bit mantissa to 23 bits by
    // shifting it left 13.
    uint32_t sign = uint32_t(h >> 15) << 31;
    int exp = (h >> 10) & 0x1F;
    uint32_t mant = h & 0x3FF;
    uint32_t bits;
    if (exp == 0) {
        if (mant == 0) {
            bits = sign;
        } else { // subnormal: normalise
            // Example: mant 0x001 needs 10 shifts to reach bit 10, so exp ends at -9 and the float
            // exponent field is -9 + 112 = 103, giving 2^-24.
            exp = 1;
            while (!(mant & 0x400)) {
                mant <<= 1;
                --exp;
            }
            mant &= 0x3FF;
            bits = sign | uint32_t(exp + 127 - 15) << 23 | mant << 13;
        }
    } else if (exp == 31) {
        // Infinity when mant is 0, otherwise NaN with its payload kept in the top mantissa bits.
        bits = sign | 0x7F800000u | mant << 13;
    } else {
        bits = sign | uint32_t(exp + 127 - 15) << 23 | mant << 13;
    }
    return std::bit_cast<float>(bits);
}

float BitReader::f32() { return std::bit_cast<float>(u32()); }

double BitReader::f64() {
    // Action-record doubles store the high 32-bit word first, each word little-endian.
    uint64_t hi = u32();
    uint64_t lo = u32();
    return std::bit_cast<double>(hi << 32 | lo);
}

// Example: s16() of 0x0180 is 384, and 384 / 256 gives 1.5.
double BitReader::fixed8() { return s16() / 256.0; }
double BitReader::ufixed8() { return u16() / 256.0; }
double BitReader::fixed16() { return s32() / 65536.0; }

// Takes 7 bits per byte, lowest group first, while the high bit asks for another byte. Example:
// 0xAC 0x02 gives 0x2C | 2 << 7 = 300. A fifth byte lands at bit 28, so its upper bits fall off
// the 32-bit value. On failure u8() returns 0, which ends the loop.
uint32_t BitReader::encodedU32() {
    uint32_t v = 0;
    for (int i = 0; i < 5; ++i) {
        uint8_t b = u8();
        v |= uint32_t(b & 0x7F) << (7 * i);
        if (!(b & 0x80)) break;
    }
    return v;
}

std::string BitReader::cstring() {
    dropPartialByte();
    if (failed_) return {};
    if (pos_ >= data_.size()) { // no terminator left (an empty span has no data pointer at all)
        fail();
        return {};
    }
    const uint8_t* start = data_.data() + pos_;
    const void* nul = std::memchr(start, 0, data_.size() - pos_);
    if (!nul) {
        fail();
        return {};
    }
    size_t n = static_cast<const uint8_t*>(nul) - start;
    std::string s(reinterpret_cast<const char*>(start), n);
    // Also consumes the NUL: "ab\0" moves the reader 3 bytes on.
    pos_ += n + 1;
    return s;
}

std::string BitReader::str(size_t n) {
    // When fewer than n bytes remain, bytes() returns an empty span, so the result is an empty
    // string.
    auto b = bytes(n);
    return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

std::span<const uint8_t> BitReader::bytes(size_t n) {
    if (!need(n)) return {};
    // The span is a view into data_ and is only usable while the underlying buffer exists.
    auto s = data_.subspan(pos_, n);
    pos_ += n;
    return s;
}

std::vector<uint8_t> BitReader::copyBytes(size_t n) {
    auto b = bytes(n);
    return {b.begin(), b.end()};
}

std::span<const uint8_t> BitReader::rest() {
    dropPartialByte();
    if (failed_) return {};
    auto s = data_.subspan(pos_);
    // Leaves the reader at the end without failing it, so atEnd() is true and any further read
    // fails.
    pos_ = data_.size();
    return s;
}

void BitReader::skip(size_t n) { bytes(n); }

void BitReader::seek(size_t position) {
    // Seeking exactly to data_.size() is allowed, and it leaves the reader at the end. A failed
    // reader stays failed.
    if (failed_ || position > data_.size()) {
        fail();
        return;
    }
    pos_ = position;
    bitPos_ = 0;
}

// Takes the highest unread bits of the current byte first. Example: with byte 0xB4 (10110100),
// ub(3) gives 5 and a following ub(2) gives 2, leaving bitPos_ at 5. ub(0) reads nothing and
// returns 0.
uint32_t BitReader::ub(unsigned bits) {
    if (bits > 32) {
        fail();
        return 0;
    }
    uint32_t v = 0;
    while (bits > 0) {
        if (failed_ || pos_ >= data_.size()) {
            fail();
            return 0;
        }
        unsigned avail = 8 - bitPos_;
        unsigned take = bits < avail ? bits : avail;
        uint32_t byte = data_[pos_];
        // take is at most 8, so the mask shift stays in range.
        uint32_t chunk = (byte >> (avail - take)) & ((1u << take) - 1);
        v = take == 32 ? chunk : (v << take) | chunk;
        bits -= take;
        bitPos_ += take;
        if (bitPos_ == 8) {
            bitPos_ = 0;
            ++pos_;
        }
    }
    return v;
}

int32_t BitReader::sb(unsigned bits) {
    uint32_t v = ub(bits);
    if (bits == 0 || bits >= 32) return static_cast<int32_t>(v);
    uint32_t sign = 1u << (bits - 1);
    // Sign-extends by flipping and subtracting the top bit. Example: bits 4, v 0b1110: sign 8, 14
    // ^ 8 = 6, and 6 - 8 gives -2.
    return static_cast<int32_t>((v ^ sign) - sign);
}

// Example: a 17-bit field holding 0x10000 gives 1.0.
double BitReader::fb(unsigned bits) { return sb(bits) / 65536.0; }

bool BitReader::canHold(uint64_t count, size_t minBytesEach) {
    if (failed_) return false;
    if (minBytesEach == 0) minBytesEach = 1;
    // Divides rather than multiplying count by minBytesEach, so a huge count cannot overflow.
    // Example: 10 bytes left with 4 bytes each allows at most 2 items.
    if (count > (data_.size() - pos_) / minBytesEach) {
        fail();
        return false;
    }
    return true;
}

} // namespace yx::format
