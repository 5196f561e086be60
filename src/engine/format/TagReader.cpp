/*
 * Splits a byte span into tags one header at a time, returning each body as a view into the span
 * with absolute offsets. The position moves only past a complete tag, and once the End tag is
 * consumed every later call reports EndTag again.
 */
#include "engine/format/TagReader.h"

namespace yx::format {

TagStep TagReader::next() {
    TagStep step;
    if (ended_) {
        step.kind = TagStep::EndTag;
        return step;
    }
    size_t left = data_.size() - pos_;
    if (left == 0) return step; // EndOfData
    if (left < 2) {
        step.kind = TagStep::Truncated;
        return step;
    }
    const uint8_t* p = data_.data() + pos_;
    // The little-endian header packs the code in the upper 10 bits and the length in the lower 6:
    // bytes 0x86 0x06 give 0x0686, code 26, length 6.
    uint16_t codeAndLength = uint16_t(p[0] | p[1] << 8);
    uint16_t code = codeAndLength >> 6;
    uint64_t length = codeAndLength & 0x3F;
    size_t headerSize = 2;
    // A short length of 0x3F means the real length follows as a 32-bit little-endian value.
    if (length == 0x3F) {
        if (left < 6) {
            step.kind = TagStep::Truncated;
            return step;
        }
        length = uint32_t(p[2]) | uint32_t(p[3]) << 8 | uint32_t(p[4]) << 16 |
                 uint32_t(p[5]) << 24;
        headerSize = 6;
    }
    // left is at least headerSize here, so the subtraction cannot wrap.
    if (length > left - headerSize) {
        step.kind = TagStep::Truncated;
        return step;
    }
    if (code == 0) {
        ended_ = true;
        pos_ += headerSize + length;
        step.kind = TagStep::EndTag;
        return step;
    }
    step.kind = TagStep::Tag;
    step.tag.code = code;
    step.tag.offset = base_ + pos_;
    step.tag.bodyOffset = step.tag.offset + headerSize;
    step.tag.body = data_.subspan(pos_ + headerSize, size_t(length));
    pos_ += headerSize + size_t(length);
    return step;
}

} // namespace yx::format
