#pragma once
// One parsed tag: its code, where it stands, and its record as a plain value.

#include <cstdint>
#include <variant>
#include <vector>

#include "engine/format/BitmapRecords.h"
#include "engine/format/ButtonRecords.h"
#include "engine/format/ControlRecords.h"
#include "engine/format/Result.h"
#include "engine/format/ShapeRecords.h"
#include "engine/format/SoundRecords.h"
#include "engine/format/TagReader.h"
#include "engine/format/TextRecords.h"

namespace yx::format {

// A tag this engine does not read: known ones (video, product info ...) and
// codes it has never heard of. The bytes are kept so tools can show or rewrite them.
struct UnknownTag {
    uint16_t code = 0;
    std::vector<uint8_t> body;
    bool operator==(const UnknownTag&) const = default;
};

using TagValue = std::variant<
    UnknownTag, EndTag, ShowFrame, PlaceObject, RemoveObject, SetBackgroundColor, FrameLabel,
    DefineSprite, DoAction, DoInitAction, DefineShape, DefineMorphShape, DefineBits, JpegTables,
    DefineBitsJpeg, DefineBitsLossless, DefineFont, DefineFontInfo, DefineFontAlignZones,
    DefineFontName, CsmTextSettings, DefineText, DefineEditText, DefineButton,
    DefineButtonCxform, DefineButtonSound, DefineSound, StartSound, SoundStreamHead,
    SoundStreamBlock, ExportAssets, ImportAssets, FileAttributes, Metadata, ScriptLimits,
    SetTabIndex, Protect, EnableDebugger, DefineScalingGrid, DefineSceneAndFrameLabelData,
    DoAbc, SymbolClass>;

struct Tag {
    uint16_t code = 0;
    size_t offset = 0;
    TagValue value;
};

// Reads the record of one tag. The error names the tag and the offset where reading failed.
// Bytes left over after a record are ignored, as Flash Player does.
Result<Tag> parseTag(const RawTag& raw, uint8_t swfVersion);

// True for codes parseTag() reads into a record of their own (not UnknownTag).
bool isParsedTag(uint16_t code);

} // namespace yx::format
