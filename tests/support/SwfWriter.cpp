/*
 * Builds whole SWF files for tests. tag() and raw() append encoded tags to one growing byte
 * buffer. bytes() later wraps that buffer in a movie header, a closing End tag and the chosen
 * compression. tag() counts ShowFrame records, so the header frame count defaults to the frames
 * written unless frameCount() set a value. bytes() is const and leaves the buffer as it is, so it
 * can be called more than once or with different compressions.
 */
#include "SwfWriter.h"

#include <lzma.h>
#include <zlib.h>

#include <stdexcept>

#include "BitWriter.h"
#include "RecordWriters.h"

namespace yx::testing {

// The code goes in the upper 10 bits and the length in the lower 6. A length field of 0x3F means a
// u32 length follows, so a body of exactly 63 bytes already takes the long form. Example: code 9
// with a 3-byte body gives the single u16 0x0243.
std::vector<uint8_t> encodeTag(uint16_t code, const std::vector<uint8_t>& body, bool forceLong) {
    BitWriter w;
    if (body.size() < 0x3F && !forceLong) {
        w.u16(uint16_t(code << 6 | body.size()));
    } else {
        w.u16(uint16_t(code << 6 | 0x3F));
        w.u32(uint32_t(body.size()));
    }
    w.bytes(body);
    return std::move(w.data());
}

SwfWriter::SwfWriter(uint8_t version, format::Rect stage, double frameRate)
    : version_(version), stage_(stage), frameRate_(frameRate) {}

SwfWriter& SwfWriter::tag(const format::TagValue& value) {
    // Only tag() counts frames; a ShowFrame code appended through raw() is not counted toward the
    // default frame count.
    if (std::holds_alternative<format::ShowFrame>(value)) ++shownFrames_;
    return raw(tagCodeFor(value), encodeTagBody(value, version_));
}

SwfWriter& SwfWriter::raw(uint16_t code, std::vector<uint8_t> body, bool forceLong) {
    auto t = encodeTag(code, body, forceLong);
    tags_.insert(tags_.end(), t.begin(), t.end());
    return *this;
}

SwfWriter& SwfWriter::showFrame() { return tag(format::ShowFrame{}); }

SwfWriter& SwfWriter::frameCount(uint16_t count) {
    frameCountOverride_ = count;
    return *this;
}

std::vector<uint8_t> SwfWriter::bytes(format::Compression compression) const {
    BitWriter body;
    writeRect(body, stage_);
    body.ufixed8(frameRate_);
    // A frameCountOverride_ of -1 means frameCount() was never called, so the counted ShowFrame
    // tags are used.
    body.u16(frameCountOverride_ >= 0 ? uint16_t(frameCountOverride_) : shownFrames_);
    body.bytes(tags_);
    body.u16(0); // End
    const std::vector<uint8_t>& plain = body.data();

    // The recorded length is the 8 header bytes plus the uncompressed body, whichever compression
    // is chosen.
    uint32_t fileLength = uint32_t(plain.size() + 8);
    std::vector<uint8_t> out = {uint8_t(compression == format::Compression::Zlib   ? 'C'
                                        : compression == format::Compression::Lzma ? 'Z'
                                                                                   : 'F'),
                                'W', 'S', version_};
    // The length is written little-endian, lowest byte first.
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(fileLength >> (8 * i)));

    if (compression == format::Compression::None) {
        out.insert(out.end(), plain.begin(), plain.end());
    } else if (compression == format::Compression::Zlib) {
        // compressBound gives the worst-case output size; compress then overwrites size with the
        // number of bytes it actually produced.
        uLongf size = compressBound(uLong(plain.size()));
        std::vector<uint8_t> z(size);
        if (compress(z.data(), &size, plain.data(), uLong(plain.size())) != Z_OK)
            throw std::runtime_error("zlib compression failed");
        out.insert(out.end(), z.begin(), z.begin() + size);
    } else {
        // LZMA "alone" output is 5 property bytes, an 8-byte size, then the data; the SWF
        // container keeps the properties, drops the size and records the data length.
        lzma_options_lzma opts;
        lzma_lzma_preset(&opts, 6);
        lzma_stream s = LZMA_STREAM_INIT;
        if (lzma_alone_encoder(&s, &opts) != LZMA_OK) throw std::runtime_error("lzma init failed");
        // If this buffer runs out, lzma_code does not reach LZMA_STREAM_END and the check below
        // throws.
        std::vector<uint8_t> z(plain.size() + plain.size() / 2 + 1024);
        s.next_in = plain.data();
        s.avail_in = plain.size();
        s.next_out = z.data();
        s.avail_out = z.size();
        lzma_ret rc = lzma_code(&s, LZMA_FINISH);
        size_t produced = z.size() - s.avail_out;
        lzma_end(&s);
        if (rc != LZMA_STREAM_END) throw std::runtime_error("lzma compression failed");
        // The 13 bytes removed are the 5 property bytes and the 8-byte size. Example: 100 bytes
        // from the encoder give a dataLength of 87, and the 5 properties plus those 87 bytes are
        // copied after it.
        uint32_t dataLength = uint32_t(produced - 13);
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(dataLength >> (8 * i)));
        out.insert(out.end(), z.begin(), z.begin() + 5);
        out.insert(out.end(), z.begin() + 13, z.begin() + produced);
    }
    return out;
}

} // namespace yx::testing
