#pragma once
// Walks a tag stream (the root movie's, or a sprite's nested one): short and long tag headers,
// stopping at the End tag. Works on a growing prefix: a tag not yet complete is reported as
// Truncated and the reader stays before it, so the caller can retry when more bytes arrive.

#include <cstddef>
#include <cstdint>
#include <span>

namespace yx::format {

struct RawTag {
    uint16_t code = 0;
    size_t offset = 0;     // of the tag header, in the uncompressed movie
    size_t bodyOffset = 0; // of the first body byte
    std::span<const uint8_t> body;
};

struct TagStep {
    enum Kind {
        Tag,       // `tag` is a complete tag
        EndTag,    // the End tag (not returned as a Tag)
        EndOfData, // the data ends exactly between two tags, without an End tag
        Truncated, // the data ends inside a tag's header or body
    } kind = EndOfData;
    RawTag tag; // Tag only
};

class TagReader {
public:
    TagReader() = default;
    // `data` starts with the first tag; `baseOffset` is its offset in the uncompressed movie.
    TagReader(std::span<const uint8_t> data, size_t baseOffset) : data_(data), base_(baseOffset) {}

    TagStep next();
    // Continue on a longer prefix of the same stream (e.g. after more bytes arrived).
    void rebase(std::span<const uint8_t> data) { data_ = data; }
    size_t position() const { return pos_; }        // within data
    size_t offset() const { return base_ + pos_; }  // absolute
    bool ended() const { return ended_; }

private:
    std::span<const uint8_t> data_;
    size_t base_ = 0;
    size_t pos_ = 0;
    bool ended_ = false;
};

} // namespace yx::format
