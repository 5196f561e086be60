#pragma once
// Display-list, timeline and control tags: PlaceObject 1-3, RemoveObject 1-2, FrameLabel,
// SetBackgroundColor, DefineSprite, DoAction, DoInitAction, asset export/import, file-level
// settings. Action bytes are kept raw for the script machine.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/format/FilterRecords.h"
#include "engine/format/Geometry.h"

namespace yx::format {

// Clip event bits in one layout for every version: the file's flag bytes read most significant
// first (SWF 5 has only the upper 16 bits).
namespace ClipEvent {
inline constexpr uint32_t KeyUp = 1u << 31, KeyDown = 1u << 30, MouseUp = 1u << 29,
                          MouseDown = 1u << 28, MouseMove = 1u << 27, Unload = 1u << 26,
                          EnterFrame = 1u << 25, Load = 1u << 24, DragOver = 1u << 23,
                          RollOut = 1u << 22, RollOver = 1u << 21, ReleaseOutside = 1u << 20,
                          Release = 1u << 19, Press = 1u << 18, Initialize = 1u << 17,
                          Data = 1u << 16, Construct = 1u << 10, KeyPress = 1u << 9,
                          DragOut = 1u << 8;
}

struct ClipActionRecord {
    uint32_t events = 0;
    uint8_t keyCode = 0; // KeyPress events only
    std::vector<uint8_t> actions;
    bool operator==(const ClipActionRecord&) const = default;
};

struct ClipActions {
    uint32_t allEvents = 0;
    std::vector<ClipActionRecord> records;
    bool operator==(const ClipActions&) const = default;
};

// PlaceObject (version 1), PlaceObject2 (2) and PlaceObject3 (3). Absent fields keep what the
// object at that depth already has.
struct PlaceObject {
    uint8_t version = 2;
    uint16_t depth = 0;
    bool move = false; // modify the object already at `depth`
    std::optional<uint16_t> characterId;
    std::optional<Matrix> matrix;
    std::optional<CxForm> colorTransform;
    std::optional<uint16_t> ratio;
    std::optional<std::string> name; // raw bytes
    std::optional<uint16_t> clipDepth;
    std::optional<std::vector<Filter>> filters;
    std::optional<BlendMode> blendMode;
    std::optional<uint8_t> bitmapCache;
    std::optional<std::string> className; // raw bytes
    bool hasImage = false;
    std::optional<uint8_t> visible;
    std::optional<RGBA> backgroundColor;
    std::optional<ClipActions> clipActions;
    bool operator==(const PlaceObject&) const = default;
};

struct RemoveObject {
    uint8_t version = 2;
    std::optional<uint16_t> characterId; // version 1 only
    uint16_t depth = 0;
    bool operator==(const RemoveObject&) const = default;
};

struct ShowFrame {
    bool operator==(const ShowFrame&) const = default;
};

struct EndTag {
    bool operator==(const EndTag&) const = default;
};

struct SetBackgroundColor {
    RGBA color;
    bool operator==(const SetBackgroundColor&) const = default;
};

struct FrameLabel {
    std::string name; // raw bytes
    bool namedAnchor = false;
    bool operator==(const FrameLabel&) const = default;
};

// A sprite's own tag stream is kept as bytes; read it with a TagReader based at tagsOffset.
struct DefineSprite {
    uint16_t id = 0;
    uint16_t frameCount = 0;
    size_t tagsOffset = 0; // offset of the first nested tag in the uncompressed movie
    std::vector<uint8_t> tags;
    bool operator==(const DefineSprite&) const = default;
};

struct DoAction {
    std::vector<uint8_t> actions;
    bool operator==(const DoAction&) const = default;
};

struct DoInitAction {
    uint16_t spriteId = 0;
    std::vector<uint8_t> actions;
    bool operator==(const DoInitAction&) const = default;
};

struct AssetLink {
    uint16_t id = 0;
    std::string name; // raw bytes
    bool operator==(const AssetLink&) const = default;
};

struct ExportAssets {
    std::vector<AssetLink> assets;
    bool operator==(const ExportAssets&) const = default;
};

struct ImportAssets {
    uint8_t version = 1;
    std::string url; // raw bytes
    std::vector<AssetLink> assets;
    bool operator==(const ImportAssets&) const = default;
};

struct FileAttributes {
    bool useDirectBlit = false, useGpu = false, hasMetadata = false, actionScript3 = false,
         useNetwork = false;
    bool operator==(const FileAttributes&) const = default;
};

// ActionScript 3 bytecode: DoABC (with flags and a name) or the older DoABC without them.
struct DoAbc {
    bool hasHeader = true;  // false: the early tag 72 holding only the ABC bytes
    uint32_t flags = 0;     // 1: load lazily (the scripts run when first needed)
    std::string name;       // raw bytes
    std::vector<uint8_t> abc;
    size_t abcOffset = 0;   // where the ABC bytes start in the uncompressed movie
    bool operator==(const DoAbc& o) const {
        return hasHeader == o.hasHeader && flags == o.flags && name == o.name && abc == o.abc;
    }
};

// Links characters (0: the main timeline) to ActionScript 3 class names.
struct SymbolClass {
    std::vector<AssetLink> symbols;
    bool operator==(const SymbolClass&) const = default;
};

struct Metadata {
    std::string xml;
    bool operator==(const Metadata&) const = default;
};

struct ScriptLimits {
    uint16_t maxRecursionDepth = 256, scriptTimeoutSeconds = 15;
    bool operator==(const ScriptLimits&) const = default;
};

struct SetTabIndex {
    uint16_t depth = 0, tabIndex = 0;
    bool operator==(const SetTabIndex&) const = default;
};

struct Protect {
    std::optional<std::string> passwordHash;
    bool operator==(const Protect&) const = default;
};

struct EnableDebugger {
    uint8_t version = 1;
    std::string passwordHash;
    bool operator==(const EnableDebugger&) const = default;
};

struct DefineScalingGrid {
    uint16_t characterId = 0;
    Rect splitter;
    bool operator==(const DefineScalingGrid&) const = default;
};

struct SceneRecord {
    uint32_t frameOffset = 0;
    std::string name; // UTF-8
    bool operator==(const SceneRecord&) const = default;
};

struct FrameLabelRecord {
    uint32_t frame = 0;
    std::string label; // UTF-8
    bool operator==(const FrameLabelRecord&) const = default;
};

struct DefineSceneAndFrameLabelData {
    std::vector<SceneRecord> scenes;
    std::vector<FrameLabelRecord> labels;
    bool operator==(const DefineSceneAndFrameLabelData&) const = default;
};

} // namespace yx::format
