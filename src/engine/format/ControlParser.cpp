// Display-list, timeline and control tags.
#include "engine/format/Parsers.h"
#include "engine/format/RecordReaders.h"
#include "engine/format/Tags.h"

namespace yx::format::detail {

namespace {

// SWF 6 and later store 32 flag bits; older movies store 16, which are shifted into the upper half
// so the ClipEvent constants fit both. For example, a SWF 5 value of 1 becomes bit 16, Data.
uint32_t readEventFlags(BitReader& r, uint8_t swfVersion) {
    return swfVersion >= 6 ? r.ub(32) : r.ub(16) << 16;
}

// Reads the reserved word and the union of all events, then records until a zero flag word, which
// ends the list. Each record is a 32-bit size followed by that many action bytes.
ClipActions readClipActions(BitReader& r, uint8_t swfVersion) {
    ClipActions c;
    r.u16(); // reserved
    c.allEvents = readEventFlags(r, swfVersion);
    // Flash Player plays a clip whose list is cut short with the handlers read so far, so a
    // list that runs past the tag ends there instead of failing the whole placement.
    const size_t flagBytes = swfVersion >= 6 ? 4 : 2;
    while (!r.failed() && r.remaining() >= flagBytes) {
        uint32_t events = readEventFlags(r, swfVersion);
        // A record needs at least its 4-byte size after the flags; with fewer bytes left the list
        // ends here.
        if (events == 0 || r.remaining() < 4) break;
        ClipActionRecord rec;
        rec.events = events;
        uint32_t size = r.u32();
        // For KeyPress the key code byte counts inside the record size. For example, a size of 10
        // means 1 key byte and 9 action bytes.
        if (events & ClipEvent::KeyPress && size > 0) {
            rec.keyCode = r.u8();
            --size;
        }
        // A size larger than what is left ends the list and keeps the records read so far.
        if (r.failed() || size > r.remaining()) break;
        rec.actions = r.copyBytes(size);
        c.records.push_back(std::move(rec));
    }
    // Consumes whatever stopped the loop left over, so the reader ends at the tag's end.
    r.skip(r.remaining());
    return c;
}

// Character id, depth and matrix are always present; the colour transform, which has no alpha
// terms here, is read only when bytes remain.
PlaceObject readPlaceObject1(BitReader& r) {
    PlaceObject p;
    p.version = 1;
    p.characterId = r.u16();
    p.depth = r.u16();
    p.matrix = readMatrix(r);
    if (r.remaining() > 0) p.colorTransform = readCxForm(r, false);
    return p;
}

PlaceObject readPlaceObject23(BitReader& r, uint8_t version, uint8_t swfVersion) {
    PlaceObject p;
    p.version = version;
    // The first flag byte is read from its top bit down, in this fixed order; the fields after the
    // depth follow a different order.
    bool hasClipActions = r.flag();
    bool hasClipDepth = r.flag();
    bool hasName = r.flag();
    bool hasRatio = r.flag();
    bool hasCxform = r.flag();
    bool hasMatrix = r.flag();
    bool hasCharacter = r.flag();
    p.move = r.flag();
    bool opaqueBackground = false, hasVisible = false, hasClassName = false,
         hasCacheAsBitmap = false, hasBlendMode = false, hasFilters = false;
    // PlaceObject3 adds a second flag byte whose top bit is reserved.
    if (version == 3) {
        r.ub(1);
        opaqueBackground = r.flag();
        hasVisible = r.flag();
        p.hasImage = r.flag();
        hasClassName = r.flag();
        hasCacheAsBitmap = r.flag();
        hasBlendMode = r.flag();
        hasFilters = r.flag();
    }
    p.depth = r.u16();
    // Flash Player reads a class name only under its own flag; movies set the image flag beside a
    // character id without one.
    if (hasClassName) p.className = r.cstring();
    if (hasCharacter) p.characterId = r.u16();
    if (hasMatrix) p.matrix = readMatrix(r);
    if (hasCxform) p.colorTransform = readCxForm(r, true);
    if (hasRatio) p.ratio = r.u16();
    if (hasName) p.name = r.cstring();
    if (hasClipDepth) p.clipDepth = r.u16();
    if (hasFilters) p.filters = readFilterList(r);
    if (hasBlendMode) p.blendMode = BlendMode(r.u8());
    // A set flag with the tag already ended gives 1.
    if (hasCacheAsBitmap) p.bitmapCache = r.remaining() > 0 ? r.u8() : 1;
    if (hasVisible) p.visible = r.u8();
    if (opaqueBackground) p.backgroundColor = readRgba(r);
    // Clip actions come last and take the rest of the tag.
    if (hasClipActions) p.clipActions = readClipActions(r, swfVersion);
    return p;
}

// A count too large for the remaining bytes, at 3 bytes per link, yields an empty list; otherwise
// links stop at the first read failure.
std::vector<AssetLink> readAssetLinks(BitReader& r) {
    std::vector<AssetLink> links;
    uint16_t n = r.u16();
    if (!r.canHold(n, 3)) return links;
    for (uint16_t i = 0; i < n && !r.failed(); ++i) {
        AssetLink a;
        a.id = r.u16();
        a.name = r.cstring();
        links.push_back(std::move(a));
    }
    return links;
}

// A trailing string whose NUL some writers leave out.
std::string readLooseString(BitReader& r) {
    // The string ends at the first NUL or, without one, at the end of the tag.
    auto rest = r.rest();
    size_t n = 0;
    while (n < rest.size() && rest[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(rest.data()), n);
}

// Two lists in turn, each an encoded count followed by its records. If the scene count is too
// large for the remaining bytes, neither list is read.
DefineSceneAndFrameLabelData readSceneData(BitReader& r) {
    DefineSceneAndFrameLabelData d;
    uint32_t scenes = r.encodedU32();
    if (!r.canHold(scenes, 2)) return d;
    for (uint32_t i = 0; i < scenes && !r.failed(); ++i) {
        SceneRecord s;
        s.frameOffset = r.encodedU32();
        s.name = r.cstring();
        d.scenes.push_back(std::move(s));
    }
    uint32_t labels = r.encodedU32();
    if (!r.canHold(labels, 2)) return d;
    for (uint32_t i = 0; i < labels && !r.failed(); ++i) {
        FrameLabelRecord l;
        l.frame = r.encodedU32();
        l.label = r.cstring();
        d.labels.push_back(std::move(l));
    }
    return d;
}

} // namespace

// Dispatches on the tag code. A code with no case here marks the reader failed and returns an
// UnknownTag with no bytes.
TagValue readControlTag(BitReader& r, uint16_t code, uint8_t swfVersion) {
    switch (TagCode(code)) {
    case TagCode::ShowFrame: return ShowFrame{};
    case TagCode::PlaceObject: return readPlaceObject1(r);
    case TagCode::PlaceObject2: return readPlaceObject23(r, 2, swfVersion);
    case TagCode::PlaceObject3: return readPlaceObject23(r, 3, swfVersion);
    case TagCode::RemoveObject: {
        RemoveObject o;
        o.version = 1;
        o.characterId = r.u16();
        o.depth = r.u16();
        return o;
    }
    // Keeps the default version 2 and has no character id.
    case TagCode::RemoveObject2: {
        RemoveObject o;
        o.depth = r.u16();
        return o;
    }
    case TagCode::SetBackgroundColor: return SetBackgroundColor{readRgb(r)};
    case TagCode::FrameLabel: {
        FrameLabel f;
        f.name = r.cstring();
        // The anchor byte is optional and counts only when it equals 1.
        if (r.remaining() > 0) f.namedAnchor = r.u8() == 1;
        return f;
    }
    case TagCode::DefineSprite: {
        DefineSprite s;
        s.id = r.u16();
        s.frameCount = r.u16();
        // Recorded before the nested bytes are copied, so the sprite's tags can be read at their
        // offsets in the whole movie.
        s.tagsOffset = r.offset();
        auto rest = r.rest();
        s.tags.assign(rest.begin(), rest.end());
        return s;
    }
    case TagCode::DoAction: {
        auto rest = r.rest();
        return DoAction{{rest.begin(), rest.end()}};
    }
    case TagCode::DoInitAction: {
        DoInitAction d;
        d.spriteId = r.u16();
        auto rest = r.rest();
        d.actions.assign(rest.begin(), rest.end());
        return d;
    }
    case TagCode::DoAbc:
    case TagCode::DoAbcDefine: {
        DoAbc d;
        // Only DoAbc carries the flags and name; DoAbcDefine holds just the ABC bytes.
        d.hasHeader = code == uint16_t(TagCode::DoAbc);
        if (d.hasHeader) {
            d.flags = r.u32();
            d.name = r.cstring();
        }
        d.abcOffset = r.offset();
        auto rest = r.rest();
        d.abc.assign(rest.begin(), rest.end());
        return d;
    }
    case TagCode::SymbolClass: return SymbolClass{readAssetLinks(r)};
    case TagCode::ExportAssets: return ExportAssets{readAssetLinks(r)};
    case TagCode::ImportAssets:
    case TagCode::ImportAssets2: {
        ImportAssets i;
        i.url = r.cstring();
        if (code == uint16_t(TagCode::ImportAssets2)) {
            i.version = 2;
            // ImportAssets2 has two bytes after the URL, read and dropped.
            r.u8();
            r.u8();
        }
        i.assets = readAssetLinks(r);
        return i;
    }
    case TagCode::FileAttributes: {
        FileAttributes f;
        // The flag byte is one reserved bit, four flags, two reserved bits, then the network flag.
        r.ub(1);
        f.useDirectBlit = r.flag();
        f.useGpu = r.flag();
        f.hasMetadata = r.flag();
        f.actionScript3 = r.flag();
        r.ub(2);
        f.useNetwork = r.flag();
        return f; // the three reserved bytes that follow are often missing
    }
    case TagCode::Metadata: return Metadata{readLooseString(r)};
    case TagCode::ScriptLimits: {
        ScriptLimits s;
        s.maxRecursionDepth = r.u16();
        s.scriptTimeoutSeconds = r.u16();
        return s;
    }
    case TagCode::SetTabIndex: {
        SetTabIndex t;
        t.depth = r.u16();
        t.tabIndex = r.u16();
        return t;
    }
    case TagCode::Protect: {
        Protect p;
        // With fewer than 2 bytes, passwordHash stays empty; otherwise 2 bytes are skipped before
        // the hash.
        if (r.remaining() >= 2) {
            r.u16();
            p.passwordHash = readLooseString(r);
        }
        return p;
    }
    case TagCode::EnableDebugger:
    case TagCode::EnableDebugger2: {
        EnableDebugger e;
        if (code == uint16_t(TagCode::EnableDebugger2)) {
            e.version = 2;
            // EnableDebugger2 has a 2-byte field before the hash, dropped.
            r.u16();
        }
        e.passwordHash = readLooseString(r);
        return e;
    }
    case TagCode::DefineScalingGrid: {
        DefineScalingGrid g;
        g.characterId = r.u16();
        g.splitter = readRect(r);
        return g;
    }
    case TagCode::DefineSceneAndFrameLabelData: return readSceneData(r);
    default: break;
    }
    r.fail();
    return UnknownTag{code, {}};
}

} // namespace yx::format::detail
