// Buttons.
#include "engine/format/Parsers.h"
#include "engine/format/RecordReaders.h"
#include "engine/format/Tags.h"

namespace yx::format::detail {

namespace {

// Reads records until a zero flags byte, which is consumed, or until the reader fails. Version 2
// adds a colour transform, with filters and a blend mode only when flag bits 0x10 and 0x20 are
// set.
std::vector<ButtonRecord> readButtonRecords(BitReader& r, uint8_t version) {
    std::vector<ButtonRecord> records;
    while (!r.failed()) {
        uint8_t flags = r.u8();
        if (flags == 0) break;
        ButtonRecord b;
        bool hasBlendMode = version == 2 && (flags & 0x20);
        bool hasFilters = version == 2 && (flags & 0x10);
        b.stateHitTest = flags & 0x08;
        b.stateDown = flags & 0x04;
        b.stateOver = flags & 0x02;
        b.stateUp = flags & 0x01;
        b.characterId = r.u16();
        b.depth = r.u16();
        b.matrix = readMatrix(r);
        if (version == 2) b.colorTransform = readCxForm(r, true);
        if (hasFilters) b.filters = readFilterList(r);
        if (hasBlendMode) b.blendMode = BlendMode(r.u8());
        records.push_back(std::move(b));
    }
    return records;
}

} // namespace

TagValue readButtonTag(BitReader& r, uint16_t code, uint8_t) {
    switch (TagCode(code)) {
    case TagCode::DefineButton: {
        DefineButton b;
        b.id = r.u16();
        b.records = readButtonRecords(r, 1);
        auto rest = r.rest();
        // Version 1 has no condition records, so every remaining byte becomes one action list.
        b.actions.push_back({ButtonCondition::OverDownToOverUp, {rest.begin(), rest.end()}});
        return b;
    }
    case TagCode::DefineButton2: {
        DefineButton b;
        b.version = 2;
        b.id = r.u16();
        b.trackAsMenu = r.u8() & 1;
        // The action offset counts from the start of its own field. Example: field at 3 with
        // offset 20 means the actions start at 23.
        size_t offsetField = r.position();
        uint16_t actionOffset = r.u16();
        b.records = readButtonRecords(r, 2);
        // An offset of 0 means there are no action records.
        if (actionOffset == 0 || r.failed()) return b;
        r.seek(offsetField + actionOffset);
        while (!r.failed() && r.remaining() > 0) {
            uint16_t size = r.u16();
            ButtonAction a;
            a.conditions = uint16_t(r.u8() << 8);
            a.conditions |= r.u8();
            // A size of 0 marks the last record, whose actions run to the end of the data.
            if (size == 0) {
                auto rest = r.rest();
                a.actions.assign(rest.begin(), rest.end());
            } else {
                if (size < 4) {
                    r.fail();
                    break;
                }
                // size includes the 4 header bytes (size and conditions), so a size of 10 yields 6
                // action bytes. A size below 4 cannot be valid.
                a.actions = r.copyBytes(size - 4);
            }
            b.actions.push_back(std::move(a));
            if (size == 0) break;
        }
        return b;
    }
    case TagCode::DefineButtonCxform: {
        DefineButtonCxform c;
        c.buttonId = r.u16();
        c.colorTransform = readCxForm(r, false);
        return c;
    }
    default: break;
    }
    // Any code not matched above is read as DefineButtonSound. Entries are filled in order, and a
    // soundId of 0 carries no SoundInfo.
    DefineButtonSound s;
    s.buttonId = r.u16();
    for (auto& sound : s.sounds) {
        if (r.remaining() == 0) break; // trailing states may be left out
        sound.soundId = r.u16();
        if (sound.soundId != 0) sound.info = readSoundInfo(r);
    }
    return s;
}

} // namespace yx::format::detail
