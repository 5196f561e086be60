// Fuzz body over the format layer: the container, the tag stream (sprites included) and
// every record reader. Inputs that start with an SWF signature go through the container;
// others are read as one tag body, the first two bytes choosing the tag code and the version.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/format/BitmapRecords.h"
#include "engine/format/Container.h"
#include "engine/format/Tag.h"
#include "FuzzBodies.h"

using namespace yx::format;

namespace {

void walk(std::span<const uint8_t> tags, size_t base, uint8_t version, int depth) {
    TagReader reader(tags, base);
    for (int n = 0; n < 100000; ++n) {
        TagStep step = reader.next();
        if (step.kind != TagStep::Tag) return;
        auto tag = parseTag(step.tag, version);
        if (!tag) continue;
        if (auto* sprite = std::get_if<DefineSprite>(&tag->value); sprite && depth < 8)
            walk(sprite->tags, sprite->tagsOffset, version, depth + 1);
        if (auto* lossless = std::get_if<DefineBitsLossless>(&tag->value);
            lossless && lossless->expectedInflatedSize() < (size_t(4) << 20))
            (void)inflateLossless(*lossless);
    }
}

bool isSignature(const uint8_t* d, size_t n) {
    return n >= 3 && (d[0] == 'F' || d[0] == 'C' || d[0] == 'Z') && d[1] == 'W' && d[2] == 'S';
}

} // namespace

void yx::fuzz::runFormat(const uint8_t* data, size_t size) {
    if (isSignature(data, size)) {
        // Fed in two pieces, as a download would be.
        SwfDecoder decoder;
        decoder.feed({data, size / 3});
        decoder.feed({data + size / 3, size - size / 3});
        decoder.finish();
        if (decoder.headerReady() && decoder.header().tagsOffset <= decoder.data().size()) {
            std::span<const uint8_t> all(decoder.data());
            walk(all.subspan(decoder.header().tagsOffset), decoder.header().tagsOffset,
                 decoder.header().version, 0);
        }
        return;
    }
    if (size < 2) return;
    RawTag raw{uint16_t(data[0] % 96), 0, 2, {data + 2, size - 2}};
    auto tag = parseTag(raw, data[1]);
    if (tag)
        if (auto* sprite = std::get_if<DefineSprite>(&tag->value))
            walk(sprite->tags, sprite->tagsOffset, data[1], 1);
}
