#pragma once
// A small SWF writer for tests: each test builds exactly the movie it needs from the same
// record values the format layer reads.

#include <cstdint>
#include <vector>

#include "engine/format/Container.h"
#include "engine/format/Tag.h"

namespace yx::testing {

// The code a record is written under (DefineShape version 3 -> DefineShape3, ...).
uint16_t tagCodeFor(const format::TagValue& value);

// The tag body of a record, as the reader expects it for movies of `swfVersion`.
std::vector<uint8_t> encodeTagBody(const format::TagValue& value, uint8_t swfVersion);

// A whole tag: header (short when it fits, unless `forceLong`) and body.
std::vector<uint8_t> encodeTag(uint16_t code, const std::vector<uint8_t>& body,
                               bool forceLong = false);

class SwfWriter {
public:
    explicit SwfWriter(uint8_t version = 10, format::Rect stage = {0, 11000, 0, 8000},
                       double frameRate = 24);

    SwfWriter& tag(const format::TagValue& value);
    SwfWriter& raw(uint16_t code, std::vector<uint8_t> body, bool forceLong = false);
    SwfWriter& showFrame();
    // Header frame count; by default the number of ShowFrame tags written.
    SwfWriter& frameCount(uint16_t count);

    // The finished file, with an End tag, compressed as asked.
    std::vector<uint8_t> bytes(format::Compression compression = format::Compression::None) const;
    uint8_t version() const { return version_; }

private:
    uint8_t version_;
    format::Rect stage_;
    double frameRate_;
    int frameCountOverride_ = -1;
    uint16_t shownFrames_ = 0;
    std::vector<uint8_t> tags_;
};

} // namespace yx::testing
