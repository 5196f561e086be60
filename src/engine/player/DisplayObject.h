#pragma once
// Display objects: what a character becomes once placed on a timeline. The base class holds
// what every object has (place in the tree, transform, colour, placement fields) and the
// properties scripts read and write in the units they use (_x in pixels, _xscale in percent,
// _rotation in degrees, _alpha in percent).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/format/ControlRecords.h"
#include "engine/format/FilterRecords.h"
#include "engine/player/Character.h"
#include "engine/player/Transform.h"

namespace yx::player {

class Runtime;
class MovieClip;
class Button;
class EditText;
struct Movie;

enum class DisplayType : uint8_t { Shape, MorphShape, StaticText, Bitmap, EditText, Button, MovieClip, Video };

// Script depths start here: timeline depths below it, objects created by script above it
// (AVM1 shows depth - kScriptDepthBase).
inline constexpr int kScriptDepthBase = 16384;

// How deep objects may nest. A sprite or button that holds itself (which a file can ask
// for) would otherwise build clips inside clips until the stack runs out.
inline constexpr int kMaxNesting = 128;

class DisplayObject {
public:
    virtual ~DisplayObject();
    DisplayObject(const DisplayObject&) = delete;
    DisplayObject& operator=(const DisplayObject&) = delete;

    DisplayType type() const { return type_; }
    MovieClip* asMovieClip();
    const MovieClip* asMovieClip() const;
    Button* asButton();
    const Button* asButton() const;
    EditText* asEditText();
    const EditText* asEditText() const;

    const Character* character() const { return character_; }
    uint16_t characterId() const { return character_ ? character_->id : 0; }
    // Another character of the same kind (PlaceObject "replace" on shapes, morphs and text).
    void setCharacter(const Character* c) { character_ = c; changed(); }

    // Tree.
    DisplayObject* parent() const { return parent_; }
    // Ancestors above this object (0 for the root).
    int nesting() const;
    int depth() const { return depth_; }
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    // Order of creation: every new object gets a larger number.
    uint64_t serial() const { return serial_; }
    // Grows whenever what this object draws in its own coordinates changes (its content, or
    // anything below it), so a drawing layer of it can be kept while the number stays the
    // same. Its own matrix and colour transform do not count (see placeVersion).
    uint64_t version() const { return version_; }
    // Grows whenever this object's matrix or colour transform changes.
    uint64_t placeVersion() const { return placeVersion_; }
    // Marks this object (and so its ancestors) changed.
    void changed();
    // Marks this object's matrix or colour transform changed: its ancestors draw it anew,
    // its own content is unchanged.
    void placed();
    // Off the display list (removed by the timeline or by script); freed at the end of the frame.
    bool removed() const { return removed_; }
    int swfVersion() const;
    Runtime& runtime() const { return rt_; }
    // Loading: the movie this object came from (null: the player's first movie) and its
    // character library. Children take their parent's movie when they are inserted.
    Movie* movie() const { return movie_.get(); }
    const std::shared_ptr<Movie>& movieRef() const { return movie_; }
    void setMovie(std::shared_ptr<Movie> movie) { movie_ = std::move(movie); }
    Library& library() const;
    // _lockroot: _root inside this clip's content means this clip.
    bool lockRoot() const { return lockRoot_; }
    void setLockRoot(bool on) { lockRoot_ = on; }

    // Placement.
    const Matrix& matrix() const { return matrix_; }
    void setMatrix(const Matrix& m);
    const ColorTransform& colorTransform() const { return cxform_; }
    void setColorTransform(const ColorTransform& c) { cxform_ = c; placed(); }
    uint16_t ratio() const { return ratio_; }
    void setRatio(uint16_t r) { ratio_ = r; changed(); }
    int clipDepth() const { return clipDepth_; } // 0: not a mask
    void setClipDepth(int d) { clipDepth_ = d; changed(); }
    format::BlendMode blendMode() const { return blend_; }
    void setBlendMode(format::BlendMode m) { blend_ = m; changed(); }
    const std::vector<format::Filter>& filters() const { return filters_; }
    void setFilters(std::vector<format::Filter> f) { filters_ = std::move(f); changed(); }
    bool cacheAsBitmap() const { return cacheAsBitmap_; }
    void setCacheAsBitmap(bool on) { cacheAsBitmap_ = on; changed(); }
    const std::optional<format::RGBA>& opaqueBackground() const { return opaqueBackground_; }
    void setOpaqueBackground(std::optional<format::RGBA> c) { opaqueBackground_ = c; changed(); }
    // ---- cache: scroll rectangle ----
    // The part of the content shown (twips of the object's own space), moved to its origin
    // and cut to its size; nullopt: the whole content.
    const std::optional<Bounds>& scrollRect() const { return scrollRect_; }
    void setScrollRect(std::optional<Bounds> r) { scrollRect_ = r; changed(); }
    bool visible() const { return visible_; }
    void setVisible(bool v) { visible_ = v; changed(); }
    const format::ClipActions& clipActions() const { return clipActions_; }
    // The clip masking this one by script (setMask); the renderer clips to it.
    DisplayObject* maskObject() const { return mask_; }
    void setMaskObject(DisplayObject* mask);
    bool isMaskFor() const { return maskedBy_ != nullptr; }

    // Script-facing properties. Setting any of the transform ones takes the object away from
    // the timeline: later timeline moves no longer change its matrix or colour.
    double x() const { return matrix_.tx / 20.0; }
    double y() const { return matrix_.ty / 20.0; }
    void setX(double px);
    void setY(double px);
    double xScale() const { return xScale_ * 100.0; }
    double yScale() const { return yScale_ * 100.0; }
    double rotation() const; // degrees, -180..180
    void setXScale(double percent);
    void setYScale(double percent);
    void setRotation(double degrees);
    double alpha() const { return cxform_.aMul * 100.0; }
    void setAlpha(double percent);
    // Size in the parent's pixels (bounds after this object's matrix).
    double width() const;
    double height() const;
    void setWidth(double px);
    void setHeight(double px);
    void setScriptColorTransform(const ColorTransform& c);
    bool transformedByScript() const { return scriptTransformed_; }

    // Geometry. Bounds are in twips of the object's own space, children included.
    virtual Bounds localBounds() const { return {}; }
    // Bounds in `space` (nullptr: the stage), twips.
    Bounds boundsIn(const DisplayObject* space) const;
    Matrix concatenatedMatrix() const; // own space -> stage twips
    ColorTransform concatenatedColorTransform() const;
    Point2 localToGlobal(Point2 px) const; // pixels
    Point2 globalToLocal(Point2 px) const;
    // Point in stage twips. shapeFlag false: the bounding box; true: the actual shapes.
    virtual bool hitTest(Point2 stageTwips, bool shapeFlag) const;
    // Full path as AVM1 prints it ("_level0.a.b").
    std::string targetPath() const;

    // Timeline bookkeeping used by goto: where and when the timeline placed this object.
    bool placedByTimeline() const { return placedByTimeline_; }
    int placeFrame() const { return placeFrame_; }

    // Slot for the script engine's own data about this object; freed with the object.
    struct ScriptData {
        virtual ~ScriptData() = default;
    };
    ScriptData* scriptData() const { return scriptData_.get(); }
    void setScriptData(std::unique_ptr<ScriptData> data) { scriptData_ = std::move(data); }

    // Applies the fields a PlaceObject carries (absent ones stay).
    void applyPlace(const format::PlaceObject& place);

protected:
    DisplayObject(Runtime& rt, DisplayType type, const Character* character);

private:
    friend class MovieClip;
    friend class Button;
    friend class Runtime;
    void updateCachedTransform();
    void rebuildMatrix();

    Runtime& rt_;
    DisplayType type_;
    const Character* character_;
    DisplayObject* parent_ = nullptr;
    int depth_ = 0;
    std::string name_;
    uint64_t serial_ = 0;
    bool removed_ = false;
    uint64_t version_ = 0, placeVersion_ = 0;

    Matrix matrix_;
    double xScale_ = 1, yScale_ = 1, rotation_ = 0, skew_ = 0; // radians; skew = skewX - skewY
    ColorTransform cxform_;
    uint16_t ratio_ = 0;
    int clipDepth_ = 0;
    format::BlendMode blend_ = format::BlendMode::Normal;
    std::vector<format::Filter> filters_;
    bool cacheAsBitmap_ = false;
    std::optional<format::RGBA> opaqueBackground_;
    std::optional<Bounds> scrollRect_; // cache
    bool visible_ = true;
    format::ClipActions clipActions_;
    DisplayObject* mask_ = nullptr;
    DisplayObject* maskedBy_ = nullptr;

    bool scriptTransformed_ = false;
    bool placedByTimeline_ = false;
    int placeFrame_ = 0;
    std::unique_ptr<ScriptData> scriptData_;
    std::shared_ptr<Movie> movie_; // loading
    bool lockRoot_ = false;
};

// Shapes, morph shapes, static text and bitmaps: drawn, never scripted beyond properties.
class Graphic final : public DisplayObject {
public:
    Graphic(Runtime& rt, DisplayType type, const Character* character)
        : DisplayObject(rt, type, character) {}
    Bounds localBounds() const override;
    bool hitTest(Point2 stageTwips, bool shapeFlag) const override;
};

} // namespace yx::player
