#pragma once
// Prefix-code tables read from their written form ("0001 1" -> value), looked up in one step.

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/video/Bits.h"

namespace yx::video {

class Vlc {
public:
    // Codes as written in the standard's tables: '0'/'1', spaces ignored.
    Vlc(std::initializer_list<std::pair<std::string_view, int>> codes);

    static constexpr int kInvalid = -32768;
    // The value of the next code, or kInvalid when the bits match no code (the reader then stays).
    int read(Bits& bits) const;
    int maxLength() const { return maxLen_; }

private:
    struct Entry {
        int16_t value = -1;
        uint8_t length = 0;
    };
    std::vector<Entry> table_;
    int maxLen_ = 0;
};

} // namespace yx::video
