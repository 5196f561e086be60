#pragma once
// Most-significant-bit-first reader over one frame's bytes. Reading past the end yields zero
// bits and marks the reader overrun, so decoders check once per block instead of per bit.

#include <cstddef>
#include <cstdint>
#include <span>

namespace yx::video {

class Bits {
public:
    explicit Bits(std::span<const uint8_t> data) : data_(data) {}

    uint32_t peek(int n) const {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) v = (v << 1) | bitAt(pos_ + size_t(i));
        return v;
    }
    uint32_t read(int n) {
        uint32_t v = peek(n);
        skip(n);
        return v;
    }
    bool bit() { return read(1) != 0; }
    int32_t readSigned(int n) {
        uint32_t v = read(n);
        if (n > 0 && (v >> (n - 1)) & 1u) return int32_t(v) - int32_t(uint64_t(1) << n);
        return int32_t(v);
    }
    void skip(int n) {
        pos_ += size_t(n);
        if (pos_ > data_.size() * 8) overrun_ = true;
    }
    bool overrun() const { return overrun_; }
    size_t position() const { return pos_; }
    size_t bitsLeft() const { return pos_ >= data_.size() * 8 ? 0 : data_.size() * 8 - pos_; }

private:
    uint32_t bitAt(size_t p) const {
        if (p >= data_.size() * 8) return 0;
        return (data_[p >> 3] >> (7 - (p & 7))) & 1u;
    }
    std::span<const uint8_t> data_;
    size_t pos_ = 0;
    bool overrun_ = false;
};

} // namespace yx::video
