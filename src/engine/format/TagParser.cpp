// Dispatch from tag code to the family's reader.
#include "engine/format/Parsers.h"
#include "engine/format/Tag.h"
#include "engine/format/Tags.h"

namespace yx::format {

namespace {

// Groups tag codes by the reader that handles them; None marks codes kept as raw bytes.
enum class Family { None, Control, Shape, MorphShape, Bitmap, Font, Text, Button, Sound };

// Any 16-bit value may be cast to TagCode, so a code outside the listed cases, including one the
// enum does not name, reaches the default and yields None.
Family familyOf(uint16_t code) {
    switch (TagCode(code)) {
    case TagCode::ShowFrame:
    case TagCode::PlaceObject:
    case TagCode::PlaceObject2:
    case TagCode::PlaceObject3:
    case TagCode::RemoveObject:
    case TagCode::RemoveObject2:
    case TagCode::SetBackgroundColor:
    case TagCode::FrameLabel:
    case TagCode::DefineSprite:
    case TagCode::DoAction:
    case TagCode::DoInitAction:
    case TagCode::DoAbc:
    case TagCode::DoAbcDefine:
    case TagCode::SymbolClass:
    case TagCode::ExportAssets:
    case TagCode::ImportAssets:
    case TagCode::ImportAssets2:
    case TagCode::FileAttributes:
    case TagCode::Metadata:
    case TagCode::ScriptLimits:
    case TagCode::SetTabIndex:
    case TagCode::Protect:
    case TagCode::EnableDebugger:
    case TagCode::EnableDebugger2:
    case TagCode::DefineScalingGrid:
    case TagCode::DefineSceneAndFrameLabelData: return Family::Control;
    case TagCode::DefineShape:
    case TagCode::DefineShape2:
    case TagCode::DefineShape3:
    case TagCode::DefineShape4: return Family::Shape;
    case TagCode::DefineMorphShape:
    case TagCode::DefineMorphShape2: return Family::MorphShape;
    case TagCode::DefineBits:
    case TagCode::JpegTables:
    case TagCode::DefineBitsJpeg2:
    case TagCode::DefineBitsJpeg3:
    case TagCode::DefineBitsJpeg4:
    case TagCode::DefineBitsLossless:
    case TagCode::DefineBitsLossless2: return Family::Bitmap;
    case TagCode::DefineFont:
    case TagCode::DefineFont2:
    case TagCode::DefineFont3:
    case TagCode::DefineFontInfo:
    case TagCode::DefineFontInfo2:
    case TagCode::DefineFontAlignZones:
    case TagCode::DefineFontName:
    case TagCode::CsmTextSettings: return Family::Font;
    case TagCode::DefineText:
    case TagCode::DefineText2:
    case TagCode::DefineEditText: return Family::Text;
    case TagCode::DefineButton:
    case TagCode::DefineButton2:
    case TagCode::DefineButtonCxform:
    case TagCode::DefineButtonSound: return Family::Button;
    case TagCode::DefineSound:
    case TagCode::StartSound:
    case TagCode::StartSound2:
    case TagCode::SoundStreamHead:
    case TagCode::SoundStreamHead2:
    case TagCode::SoundStreamBlock: return Family::Sound;
    default: return Family::None;
    }
}

} // namespace

// Both this and parseTag go through familyOf, so a code is parsed exactly when it has a family.
bool isParsedTag(uint16_t code) { return familyOf(code) != Family::None; }

Result<Tag> parseTag(const RawTag& raw, uint8_t swfVersion) {
    // The tag starts with an empty UnknownTag placeholder, which every path below replaces before
    // returning.
    Tag tag{raw.code, raw.offset, UnknownTag{}};
    BitReader r(raw.body, raw.bodyOffset);
    switch (familyOf(raw.code)) {
    case Family::None:
        // raw.body is a span into the stream's data, so the bytes are copied and the UnknownTag
        // owns them apart from that buffer.
        tag.value = UnknownTag{raw.code, {raw.body.begin(), raw.body.end()}};
        return tag;
    // Only the control and button readers receive the SWF version.
    case Family::Control: tag.value = detail::readControlTag(r, raw.code, swfVersion); break;
    case Family::Shape: tag.value = detail::readShapeTag(r, raw.code); break;
    case Family::MorphShape: tag.value = detail::readMorphShapeTag(r, raw.code); break;
    case Family::Bitmap: tag.value = detail::readBitmapTag(r, raw.code); break;
    case Family::Font: tag.value = detail::readFontTag(r, raw.code); break;
    case Family::Text: tag.value = detail::readTextTag(r, raw.code); break;
    case Family::Button: tag.value = detail::readButtonTag(r, raw.code, swfVersion); break;
    case Family::Sound: tag.value = detail::readSoundTag(r, raw.code); break;
    }
    // The family readers return plain values and report no errors themselves; a read past the body
    // leaves the reader failed, and that is checked once here. Leftover bytes are not checked, so
    // a record shorter than its body is accepted.
    if (r.failed())
        return Error{"record runs past the end of the tag (" + std::to_string(raw.body.size()) +
                         " bytes)",
                     raw.code, raw.offset};
    return tag;
}

} // namespace yx::format
