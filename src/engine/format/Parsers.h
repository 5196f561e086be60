#pragma once
// Record readers per tag family, used by parseTag(). Each reads the tag body from `r` (which
// fails on any read past the end) for the tag `code`; the caller checks r.failed().

#include <cstdint>

#include "engine/format/BitReader.h"
#include "engine/format/Tag.h"

namespace yx::format::detail {

TagValue readShapeTag(BitReader& r, uint16_t code);
TagValue readMorphShapeTag(BitReader& r, uint16_t code);
TagValue readBitmapTag(BitReader& r, uint16_t code);
TagValue readFontTag(BitReader& r, uint16_t code);
TagValue readTextTag(BitReader& r, uint16_t code);
TagValue readButtonTag(BitReader& r, uint16_t code, uint8_t swfVersion);
TagValue readSoundTag(BitReader& r, uint16_t code);
TagValue readControlTag(BitReader& r, uint16_t code, uint8_t swfVersion);

std::vector<Filter> readFilterList(BitReader& r);
SoundInfo readSoundInfo(BitReader& r);
Shape readShape(BitReader& r, uint8_t shapeVersion);

} // namespace yx::format::detail
