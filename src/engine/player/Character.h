#pragma once
// The character library: every definition of a movie by its id, as read from the file.
// Definitions never change once the frame that uses them can run, so display objects and
// the renderer keep plain pointers to them.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "engine/format/Tag.h"
#include "engine/format/VideoRecords.h"
#include "engine/player/Timeline.h"

namespace yx::player {

struct Movie;

enum class CharacterKind : uint8_t {
    Shape, MorphShape, Bitmap, Font, StaticText, EditText, Button, Sprite, Sound,
    Video, // video: DefineVideoStream
};

// Whatever a drawing layer wants to keep with a character (compiled paths, decoded images).
// The player owns it with the character and never looks inside.
struct CharacterCache {
    virtual ~CharacterCache() = default;
};

struct BitmapDef {
    std::variant<format::DefineBits, format::DefineBitsJpeg, format::DefineBitsLossless> data;
    std::shared_ptr<const format::JpegTables> tables; // DefineBits only
};

struct FontDef {
    format::DefineFont font;
    std::optional<format::DefineFontInfo> info;
    std::optional<format::DefineFontAlignZones> alignZones;
    std::optional<format::DefineFontName> fontName;
};

struct ButtonDef {
    format::DefineButton button;
    std::optional<format::CxForm> colorTransform; // DefineButtonCxform (version 1 buttons)
    std::optional<format::DefineButtonSound> sounds;
};

struct SpriteDef {
    uint16_t frameCount = 1;
    std::unique_ptr<TimelineDef> timeline;
    size_t byteLength = 0; // of its tags in the file (a clip's getBytesTotal)
};

// video: a DefineVideoStream and the VideoFrame tags that came for it, by frame number.
struct VideoDef {
    format::DefineVideoStream stream;
    std::map<uint16_t, std::vector<uint8_t>> frames;
};

struct Character {
    uint16_t id = 0;
    CharacterKind kind = CharacterKind::Shape;
    std::variant<format::DefineShape, format::DefineMorphShape, BitmapDef, FontDef,
                 format::DefineText, format::DefineEditText, ButtonDef, SpriteDef,
                 format::DefineSound, VideoDef>
        data;
    std::optional<format::Rect> scalingGrid;
    mutable std::unique_ptr<CharacterCache> cache;

    template <class T> const T* as() const { return std::get_if<T>(&data); }
    template <class T> T* as() { return std::get_if<T>(&data); }
};

class Library {
public:
    // The first definition of an id wins; a later one is dropped (returns false).
    bool add(std::unique_ptr<Character> character);
    const Character* get(uint16_t id) const;
    Character* get(uint16_t id);

    void addExport(std::string name, uint16_t id);
    // Export names are matched without letter case, as AVM1 linkage names are.
    const Character* byExportName(std::string_view name) const;
    std::string_view exportName(uint16_t id) const;

    size_t size() const { return chars_.size(); }
    // Every character, in no particular order (fonts are also found by name).
    template <class F> void forEach(F&& f) const {
        for (const auto& [id, c] : chars_) f(*c);
    }

    // ---- loading: symbols imported from another movie (ImportAssets) under a local id;
    // the library keeps that movie alive, and objects made from them belong to it.
    void addImport(uint16_t id, Character* character, std::shared_ptr<Movie> from);
    std::shared_ptr<Movie> importedFrom(const Character* character) const;

private:
    std::unordered_map<uint16_t, std::pair<Character*, std::shared_ptr<Movie>>> imports_;
    std::unordered_map<uint16_t, std::unique_ptr<Character>> chars_;
    std::vector<std::pair<std::string, uint16_t>> exports_;
};

} // namespace yx::player
