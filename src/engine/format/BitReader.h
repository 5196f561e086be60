#pragma once
// Bounds-checked reader over a byte span: little-endian integers, MSB-first bit fields and the
// SWF fixed-point/variable-length encodings. A read past the end returns zero, sets a sticky
// failure flag and leaves the reader at the end, so parsers can read a whole record and check
// once at the end instead of after every field.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace yx::format {

class BitReader {
public:
    BitReader() = default;
    // `baseOffset` is the absolute offset of data[0], used only for error reports.
    explicit BitReader(std::span<const uint8_t> data, size_t baseOffset = 0)
        : data_(data), base_(baseOffset) {}

    // Byte-aligned reads (each first drops any partly read byte).
    uint8_t u8();
    uint16_t u16();
    uint32_t u32();
    uint64_t u64();
    int8_t s8() { return static_cast<int8_t>(u8()); }
    int16_t s16() { return static_cast<int16_t>(u16()); }
    int32_t s32() { return static_cast<int32_t>(u32()); }
    float f16();             // IEEE half precision
    float f32();
    double f64();            // stored as two LE 32-bit halves, high word first
    double fixed8();         // signed 8.8
    double ufixed8();        // unsigned 8.8
    double fixed16();        // signed 16.16
    uint32_t encodedU32();   // 1..5 bytes, 7 bits each
    std::string cstring();   // up to NUL (consumed, not stored); fails if no NUL before the end
    std::string str(size_t n);                // n raw bytes as a string
    std::span<const uint8_t> bytes(size_t n); // n raw bytes (view into the data)
    std::vector<uint8_t> copyBytes(size_t n);
    std::span<const uint8_t> rest();          // everything left (reader ends at the end)
    void skip(size_t n);

    // Bit fields, most significant bit first; continue within the current byte.
    uint32_t ub(unsigned bits);  // bits <= 32
    int32_t sb(unsigned bits);   // sign-extended, bits <= 32
    double fb(unsigned bits);    // signed 16.16 of `bits` bits
    bool flag() { return ub(1) != 0; }
    void align() { dropPartialByte(); }

    // Moves to `position` within the span (fails the reader when it lies past the end).
    void seek(size_t position);
    std::span<const uint8_t> data() const { return data_; }
    size_t baseOffset() const { return base_; }
    size_t position() const { return pos_; }          // within the span
    size_t offset() const { return base_ + pos_; }    // absolute
    size_t size() const { return data_.size(); }
    size_t remaining() const { return failed_ ? 0 : data_.size() - pos_; }
    bool atEnd() const { return remaining() == 0; }
    bool failed() const { return failed_; }
    void fail() { failed_ = true; pos_ = data_.size(); bitPos_ = 0; }
    // True when `count` items of at least `minBytesEach` bytes could still fit: a cheap guard
    // before reserving space for a count read from the file. Fails the reader when not.
    bool canHold(uint64_t count, size_t minBytesEach);

private:
    bool need(size_t n);
    void dropPartialByte();

    std::span<const uint8_t> data_;
    size_t base_ = 0;
    size_t pos_ = 0;
    unsigned bitPos_ = 0; // bits already consumed from data_[pos_]; 0 = aligned
    bool failed_ = false;
};

} // namespace yx::format
