#pragma once
// Builds bitstreams for decoder tests: fields most significant bit first, and codes written
// as the standards print them ("0000 011").

#include <cstdint>
#include <string_view>
#include <vector>

namespace yx::video::testing {

class MsbWriter {
public:
    MsbWriter& bits(uint32_t value, int n) {
        // Fields wider than the value are zero-extended.
        for (int i = n - 1; i >= 0; --i) bit(i < 32 && ((value >> i) & 1u));
        return *this;
    }
    MsbWriter& code(std::string_view text) {
        for (char c : text)
            if (c == '0' || c == '1') bit(c == '1');
        return *this;
    }
    MsbWriter& bit(bool b) {
        if (count_ % 8 == 0) bytes_.push_back(0);
        if (b) bytes_.back() |= uint8_t(0x80u >> (count_ % 8));
        ++count_;
        return *this;
    }
    std::vector<uint8_t> bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    size_t count_ = 0;
};

} // namespace yx::video::testing
