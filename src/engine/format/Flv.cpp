/*
 * Splits an FLV file into its tags. It checks the signature, reads the big-endian header size,
 * then walks the body, where each tag comes after a 4-byte size of the tag before it. Reading
 * stops at the first tag that is cut short, and the tags before it are kept. It also unpacks the
 * bit fields of an audio tag's first byte.
 */
#include "engine/format/Flv.h"

namespace yx::format {

FlvTags readFlvTags(std::span<const uint8_t> f) {
    FlvTags out;
    if (f.size() < 9 || f[0] != 'F' || f[1] != 'L' || f[2] != 'V') {
        out.error = "not an FLV file";
        return out;
    }
    // Bytes 5 to 8 hold the header size, big-endian; a standard file gives 9, so the first 4-byte
    // size field starts at byte 9.
    const size_t headerSize = (size_t(f[5]) << 24) | (size_t(f[6]) << 16) | (size_t(f[7]) << 8) | f[8];
    if (headerSize < 9 || headerSize > f.size()) {
        out.error = "FLV header size " + std::to_string(headerSize) + " is out of the file";
        return out;
    }
    size_t p = headerSize;
    // Each tag follows the size of the one before it (4 bytes).
    while (f.size() - p > 4) {
        p += 4;
        if (f.size() - p < 11) {
            out.error = "FLV tag header cut short at byte " + std::to_string(p);
            break;
        }
        FlvTag t;
        t.type = f[p] & 0x1F;
        t.size = (size_t(f[p + 1]) << 16) | (size_t(f[p + 2]) << 8) | f[p + 3];
        // Bytes 4 to 6 are the low 24 bits and byte 7 is the extended upper byte. For example,
        // bytes 01 02 03 04 give 0x04010203 ms.
        t.ms = (uint32_t(f[p + 7]) << 24) | (uint32_t(f[p + 4]) << 16) | (uint32_t(f[p + 5]) << 8) | f[p + 6];
        p += 11;
        t.offset = p;
        if (t.size > f.size() - p) {
            out.error = "FLV tag at byte " + std::to_string(p - 11) + " runs past the end of the file";
            break;
        }
        out.tags.push_back(t);
        p += t.size;
    }
    return out;
}

FlvAudioHeader readFlvAudioHeader(uint8_t b) {
    // Format is the top 4 bits, the rate is bits 3 and 2, then the 16-bit flag, then the stereo
    // flag. For example, 0x2F gives format 2, rate 3, 16-bit, stereo.
    return {uint8_t(b >> 4), uint8_t((b >> 2) & 3), (b & 2) != 0, (b & 1) != 0};
}

} // namespace yx::format
