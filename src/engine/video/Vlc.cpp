/*
 * Turns each written code into a number and a length, then fills a flat table indexed by the next
 * maxLen_ bits, so read() decodes with one peek and consumes only the matched code's length.
 */
#include "engine/video/Vlc.h"

namespace yx::video {

Vlc::Vlc(std::initializer_list<std::pair<std::string_view, int>> codes) {
    std::vector<std::pair<std::pair<uint32_t, int>, int>> parsed;
    for (const auto& [text, value] : codes) {
        uint32_t code = 0;
        int len = 0;
        for (char c : text) {
            if (c != '0' && c != '1') continue;
            code = (code << 1) | uint32_t(c == '1');
            ++len;
        }
        parsed.push_back({{code, len}, value});
        if (len > maxLen_) maxLen_ = len;
    }
    table_.assign(size_t(1) << maxLen_, Entry{});
    for (const auto& [cl, value] : parsed) {
        const auto [code, len] = cl;
        // Each code fills every slot whose leading bits equal it: with maxLen_ 4, code "01" has
        // spare 2 and fills slots 0100 through 0111.
        const int spare = maxLen_ - len;
        const uint32_t first = code << spare;
        for (uint32_t i = 0; i < (1u << spare); ++i) table_[first | i] = Entry{int16_t(value), uint8_t(len)};
    }
}

int Vlc::read(Bits& bits) const {
    const Entry& e = table_[bits.peek(maxLen_)];
    // A length of zero marks a slot no code filled; nothing is skipped then.
    if (e.length == 0) return kInvalid;
    bits.skip(e.length);
    return e.value;
}

} // namespace yx::video
