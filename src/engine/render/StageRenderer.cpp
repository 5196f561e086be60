#include "engine/render/StageRenderer.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/player/Button.h"
#include "engine/player/EditText.h"
#include "engine/player/MovieClip.h"
#include "engine/player/Player.h"
#include "engine/render/Bitmap.h"
#include "engine/render/CachedLayer.h"
#include "engine/render/BitmapBackendQt.h"
#include "engine/player/ScriptBitmap.h"
#include "engine/render/ColorTransform.h"
#include "engine/render/Compositing.h"
#include "engine/render/FieldContent.h"
#include "engine/render/DrawingShape.h"
#include "engine/render/Filters.h"
#include "engine/render/PixelCoverage.h"
#include "engine/render/RenderContext.h"
#include "engine/render/Shape.h"
#include "engine/render/Text.h"
#include "engine/render/VideoDraw.h"
#include "engine/player/Video.h"

namespace yx::render {

namespace {

using player::Character;
using player::DisplayObject;
using player::DisplayType;

// What the renderer keeps with each character: compiled once, drawn every frame.
struct Cache final : player::CharacterCache {
    std::optional<CompiledShape> shape;
    std::map<uint16_t, CompiledShape> morphs; // by ratio
    bool imageTried = false;
    QImage image;
    std::optional<CompiledFont> font;
};

constexpr size_t kMorphRatiosKept = 64;

// What the walk keeps with a player between frames: the last stage image, reused while
// nothing on the display list changed, and the finished layers of filtered or blended
// objects, reused while their own subtree and placement stay the same.
struct StageCache final : player::CharacterCache {
    struct Key {
        uint64_t root = 0, version = 0;
        QRectF stage;
        QRect clip;
        uint32_t background = 0;
        bool antialias = true;
        bool operator==(const Key&) const = default;
    };
    Key key;
    QImage image;
    bool valid = false;

    struct Layer {
        uint64_t version = 0;
        player::Matrix m; // the matrix the content was drawn with
        player::ColorTransform cx;
        QRect area;       // where the image lies on the device
        QImage image;
        bool used = false;
        bool whole = true; // `area` is the object's whole layer, not cut at the surface's edge
        QImage raw;        // cached bitmaps: the image before its colour transform
    };
    std::unordered_map<uint64_t, Layer> layers; // by object serial
};

Cache& cacheOf(const Character& c) {
    if (!c.cache) c.cache = std::make_unique<Cache>();
    return static_cast<Cache&>(*c.cache);
}

const CompiledShape& shapeOf(const Character& c, const format::DefineShape& def) {
    Cache& cache = cacheOf(c);
    if (!cache.shape) cache.shape = compileShape(def);
    return *cache.shape;
}

const CompiledShape& morphOf(const Character& c, const format::DefineMorphShape& def, uint16_t ratio) {
    Cache& cache = cacheOf(c);
    auto it = cache.morphs.find(ratio);
    if (it != cache.morphs.end()) return it->second;
    if (cache.morphs.size() >= kMorphRatiosKept) cache.morphs.clear();
    return cache.morphs.emplace(ratio, compileMorph(def, ratio)).first->second;
}

const QImage* imageOf(const Character& c) {
    auto* def = c.as<player::BitmapDef>();
    if (!def) return nullptr;
    Cache& cache = cacheOf(c);
    if (!cache.imageTried) {
        cache.imageTried = true;
        format::Result<QImage> r = decodeBitmap(*def);
        if (r) cache.image = std::move(r.value());
    }
    return cache.image.isNull() ? nullptr : &cache.image;
}

const CompiledFont* fontOf(const Character& c, uint8_t version) {
    auto* def = c.as<player::FontDef>();
    if (!def) return nullptr;
    Cache& cache = cacheOf(c);
    if (!cache.font) cache.font = compileFont(def->font, def->info ? &*def->info : nullptr, version);
    return &*cache.font;
}

QTransform toQt(const player::Matrix& m) { return QTransform(m.a, m.b, m.c, m.d, m.tx, m.ty); }

ColorTransform toRender(const player::ColorTransform& c) {
    ColorTransform r;
    r.multR = float(c.rMul); r.multG = float(c.gMul); r.multB = float(c.bMul); r.multA = float(c.aMul);
    r.addR = float(c.rAdd); r.addG = float(c.gAdd); r.addB = float(c.bAdd); r.addA = float(c.aAdd);
    return r;
}

// One surface being drawn on: an image, its painter, and where its top-left pixel sits in
// device space (layers cover only the part of the device they need).
struct Surface {
    QImage* image;
    QPainter* painter;
    QPoint origin;
    // A transparency group of its own (an object's blend-mode or filter layer): the only
    // kind of surface alpha and erase blending act on.
    bool group = false;
};

class StageWalk {
public:
    StageWalk(const player::Player& player, const QTransform& stageToDevice, double scale,
              StageCache& cache)
        : player_(player), stageToDevice_(stageToDevice), scale_(scale), cache_(cache) {
        lib_ = &player.library();
        uint8_t version = uint8_t(player.stage().version);
        // Bitmaps and fonts by id in the library of the movie being drawn (loaded movies
        // have their own).
        ctx_.bitmaps = [this](uint16_t id) -> const QImage* {
            const Character* c = lib_->get(id);
            return c ? imageOf(*c) : nullptr;
        };
        ctx_.fonts = [this, version](uint16_t id) -> const CompiledFont* {
            const Character* c = lib_->get(id);
            return c ? fontOf(*c, version) : nullptr;
        };
        ctx_.antialias = player.quality() != player::Quality::Low;
    }

    void drawList(const std::vector<const DisplayObject*>& list, const player::Matrix& m,
                  const player::ColorTransform& cx, Surface& s);

private:
    void drawObject(const DisplayObject& obj, const player::Matrix& parentM,
                    const player::ColorTransform& parentCx, Surface& s);
    void drawContent(const DisplayObject& obj, const player::Matrix& m,
                     const player::ColorTransform& cx, Surface& s);
    // cache: an object drawn through a bitmap of its own (cacheAsBitmap, scrollRect)
    void drawCached(const DisplayObject& obj, const player::Matrix& m,
                    const player::ColorTransform& cx, Surface& s);
    void drawMaskShape(const DisplayObject& mask, const player::Matrix& parentM, Surface& s);
    void drawMaskedGroup(const DisplayObject& mask, const std::vector<const DisplayObject*>& masked,
                         const player::Matrix& m, const player::ColorTransform& cx, Surface& s);
    bool maskOutline(const DisplayObject& mask, const player::Matrix& parentM, const Surface& s,
                     std::vector<QPainterPath>& out, int* shapes = nullptr);
    QTransform device(const player::Matrix& m, const Surface& s) const {
        return toQt(m) * stageToDevice_ * QTransform::fromTranslate(-s.origin.x(), -s.origin.y());
    }
    // Device rectangle covered by an object drawn with `m` (its full matrix), or empty.
    QRect deviceBounds(const DisplayObject& obj, const player::Matrix& m) const;
    // filters: the object moved so that its bounds start on a whole device pixel
    player::Matrix snappedToPixels(const DisplayObject& obj, const player::Matrix& m) const;
    // A finished layer of `obj` from an earlier frame, when nothing it was drawn with changed
    // but its place: moved by whole device pixels, the same pixels serve at the new `area`.
    // `whole` says `area` was not cut at the surface's edge (a cut layer cannot move).
    StageCache::Layer* reusableLayer(const DisplayObject& obj, const player::Matrix& m, const QRect& area,
                                     bool whole);

    const player::Player& player_;
    QTransform stageToDevice_;
    double scale_;
    StageCache& cache_;
    const player::Library* lib_ = nullptr; // loading: the library of the object being drawn
    RenderContext ctx_;
};

std::vector<const DisplayObject*> childrenOf(const DisplayObject& obj) {
    std::vector<const DisplayObject*> out;
    if (auto* clip = obj.asMovieClip()) {
        for (const auto& [depth, child] : clip->childMap()) out.push_back(child.get());
    } else if (auto* button = obj.asButton()) {
        for (const auto& [depth, child] : button->stateChildren()) out.push_back(child.get());
    }
    return out;
}

QRect StageWalk::deviceBounds(const DisplayObject& obj, const player::Matrix& m) const {
    player::Bounds b = obj.localBounds();
    if (!b.valid) return {};
    QRectF r = (toQt(m) * stageToDevice_).mapRect(QRectF(QPointF(b.xMin, b.yMin), QPointF(b.xMax, b.yMax)));
    return r.toAlignedRect().adjusted(-2, -2, 2, 2); // room for antialiased edges and strokes
}

// filters: Flash draws a filtered object into a bitmap that starts on a whole pixel, the
// object's bounds at its corner, so the object moves by the rounding of that corner.
player::Matrix StageWalk::snappedToPixels(const DisplayObject& obj, const player::Matrix& m) const {
    const player::Bounds b = obj.localBounds();
    if (!b.valid || stageToDevice_.type() > QTransform::TxScale) return m;
    const QRectF r = (toQt(m) * stageToDevice_).mapRect(QRectF(QPointF(b.xMin, b.yMin), QPointF(b.xMax, b.yMax)));
    player::Matrix out = m;
    out.tx += (std::floor(r.left() + 0.5) - r.left()) / stageToDevice_.m11();
    out.ty += (std::floor(r.top() + 0.5) - r.top()) / stageToDevice_.m22();
    return out;
}

StageCache::Layer* StageWalk::reusableLayer(const DisplayObject& obj, const player::Matrix& m, const QRect& area,
                                            bool whole) {
    auto it = cache_.layers.find(obj.serial());
    if (it == cache_.layers.end()) return nullptr;
    StageCache::Layer& l = it->second;
    if (l.version != obj.version()) return nullptr;
    if (!(l.m == m && l.area == area)) {
        if (!(whole && l.whole && l.area.size() == area.size() && l.m.a == m.a && l.m.b == m.b && l.m.c == m.c &&
              l.m.d == m.d))
            return nullptr;
        const QPointF moved = stageToDevice_.map(QPointF(m.tx, m.ty)) - stageToDevice_.map(QPointF(l.m.tx, l.m.ty));
        const QPoint shift = area.topLeft() - l.area.topLeft();
        if (std::abs(moved.x() - shift.x()) > 1e-6 || std::abs(moved.y() - shift.y()) > 1e-6) return nullptr;
        l.m = m;
        l.area = area;
    }
    l.used = true;
    return &l;
}

// cache: the content of an object with a scroll rect moves by the rectangle's corner; an empty
// rectangle shows nothing (nullopt).
std::optional<player::Matrix> scrolledContent(const player::Bounds& scroll, const player::Matrix& m) {
    if (!scroll.valid || scroll.width() <= 0 || scroll.height() <= 0) return std::nullopt;
    return m * player::Matrix(1, 0, 0, 1, -scroll.xMin, -scroll.yMin);
}

void StageWalk::drawList(const std::vector<const DisplayObject*>& list, const player::Matrix& m,
                         const player::ColorTransform& cx, Surface& s) {
    for (size_t i = 0; i < list.size(); ++i) {
        const DisplayObject& obj = *list[i];
        if (obj.clipDepth() > 0) {
            // A clip layer: it masks the siblings above it up to its clip depth.
            std::vector<const DisplayObject*> masked;
            while (i + 1 < list.size() && list[i + 1]->depth() <= obj.clipDepth()) masked.push_back(list[++i]);
            drawMaskedGroup(obj, masked, m, cx, s);
            continue;
        }
        drawObject(obj, m, cx, s);
    }
}

// True when drawing some object of the list takes a layer of its own (blend modes, filters,
// script masks): such objects end and restart the surface's painter, losing its clip.
bool anyLayered(const std::vector<const DisplayObject*>& list) {
    for (const DisplayObject* obj : list) {
        if (!obj->visible() || obj->isMaskFor()) continue;
        if (needsLayer(obj->blendMode()) || !obj->filters().empty() || obj->maskObject()) return true;
        if (anyLayered(childrenOf(*obj))) return true;
    }
    return false;
}

// The pixels a clip layer's fills cover, as outlines on the surface; false when the mask holds
// something other than shapes (text, bitmaps), which only a mask layer can take.
// With anti-aliasing (`shapes` given) the outlines are the fills mapped onto the surface, and
// `shapes` counts the shape objects they come from.
bool StageWalk::maskOutline(const DisplayObject& mask, const player::Matrix& parentM, const Surface& s,
                            std::vector<QPainterPath>& out, int* shapes) {
    const player::Matrix m = parentM * mask.matrix();
    if (mask.type() == DisplayType::MovieClip || mask.type() == DisplayType::Button) {
        if (const CompiledShape* drawn = drawingShape(mask)) { // drawing
            const QTransform t = device(m, s);
            if (shapes) ++*shapes;
            for (const ShapeLayer& layer : drawn->layers)
                for (const ShapeFill& fill : layer.fills)
                    out.push_back(shapes ? t.map(fill.path) : pixelCoverage(fill.path, t, s.image->rect()));
        }
        for (const DisplayObject* child : childrenOf(mask))
            if (child->clipDepth() == 0 && !maskOutline(*child, m, s, out, shapes)) return false;
        return true;
    }
    const Character* c = mask.character();
    const CompiledShape* shape = nullptr;
    if (mask.type() == DisplayType::Shape) {
        if (auto* def = c ? c->as<format::DefineShape>() : nullptr) shape = &shapeOf(*c, *def);
    } else if (mask.type() == DisplayType::MorphShape) {
        if (auto* def = c ? c->as<format::DefineMorphShape>() : nullptr) shape = &morphOf(*c, *def, mask.ratio());
    } else {
        return false;
    }
    if (!shape) return true; // nothing to take
    const QTransform t = device(m, s);
    if (shapes) ++*shapes;
    for (const ShapeLayer& layer : shape->layers)
        for (const ShapeFill& fill : layer.fills)
            out.push_back(shapes ? t.map(fill.path) : pixelCoverage(fill.path, t, s.image->rect()));
    return true;
}

void StageWalk::drawMaskedGroup(const DisplayObject& mask,
                                const std::vector<const DisplayObject*>& masked,
                                const player::Matrix& m, const player::ColorTransform& cx,
                                Surface& s) {
    if (masked.empty()) return;
    QRect area = deviceBounds(mask, m * mask.matrix())
                     .intersected(QRect(s.origin, s.image->size()));
    if (area.isEmpty()) return;
    // Without anti-aliasing the mask is whole pixels: it clips the surface's painter and the
    // masked objects are drawn straight onto the surface (two screen-sized layers and their
    // compositing cost more than the drawing itself). Qt clips aliased, so anti-aliased masks
    // still take layers.
    std::vector<QPainterPath> outlines;
    if (!ctx_.antialias && !anyLayered(masked) && maskOutline(mask, m, s, outlines)) {
        if (outlines.empty()) return; // a mask without fills shows nothing
        QPainterPath clip = outlines.front();
        for (size_t i = 1; i < outlines.size(); ++i) clip.addPath(outlines[i]);
        s.painter->save();
        s.painter->resetTransform();
        s.painter->setRenderHint(QPainter::Antialiasing, false);
        s.painter->setClipPath(clip, Qt::IntersectClip);
        drawList(masked, m, cx, s);
        s.painter->restore();
        return;
    }
    QImage content = newLayer(area.size());
    {
        QPainter p(&content);
        Surface layer{&content, &p, area.topLeft(), s.group};
        drawList(masked, m, cx, layer);
    }
    // A mask of one shape whose fills are even-odd and tile without overlap: everything
    // outside it (the layer's rectangle and the fills, even-odd) is cut away from the content
    // in one pass, anti-aliased, without a mask layer of its own.
    outlines.clear();
    int shapes = 0;
    if (content.isNull()) return;
    {
        QPainter probe; // outlines are mapped onto the content layer
        Surface layer{&content, &probe, area.topLeft()};
        if (maskOutline(mask, m, layer, outlines, &shapes) && shapes <= 1 &&
            std::all_of(outlines.begin(), outlines.end(),
                        [](const QPainterPath& o) { return o.fillRule() == Qt::OddEvenFill; })) {
            QPainterPath outside;
            outside.setFillRule(Qt::OddEvenFill);
            outside.addRect(QRectF(content.rect()).adjusted(-1, -1, 1, 1));
            for (const QPainterPath& o : outlines) outside.addPath(o);
            QPainter p(&content);
            p.setRenderHint(QPainter::Antialiasing, ctx_.antialias);
            p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
            p.fillPath(outside, Qt::black);
            p.end();
            s.painter->save();
            s.painter->resetTransform();
            s.painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
            s.painter->drawImage(area.topLeft() - s.origin, content);
            s.painter->restore();
            return;
        }
    }
    QImage maskImage = newLayer(area.size());
    {
        QPainter p(&maskImage);
        Surface layer{&maskImage, &p, area.topLeft()};
        drawMaskShape(mask, m, layer);
    }
    applyMask(content, maskImage);
    s.painter->save();
    s.painter->resetTransform();
    s.painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    s.painter->drawImage(area.topLeft() - s.origin, content);
    s.painter->restore();
}

// Masks count by their fills' coverage alone: strokes, colours and alpha do not matter.
void StageWalk::drawMaskShape(const DisplayObject& mask, const player::Matrix& parentM, Surface& s) {
    player::ColorTransform opaque;
    opaque.aMul = 0;
    opaque.aAdd = 255;
    player::Matrix m = parentM * mask.matrix();
    if (mask.type() == DisplayType::MovieClip || mask.type() == DisplayType::Button) {
        if (const CompiledShape* drawn = drawingShape(mask)) { // drawing
            const bool wasClip = ctx_.clipLayer;
            ctx_.clipLayer = true;
            drawShape(*s.painter, *drawn, device(m, s), toRender(opaque), ctx_);
            ctx_.clipLayer = wasClip;
        }
        for (const DisplayObject* child : childrenOf(mask))
            if (child->clipDepth() == 0) drawMaskShape(*child, m, s);
        return;
    }
    const bool wasClip = ctx_.clipLayer;
    ctx_.clipLayer = true;
    drawContent(mask, m, opaque, s);
    ctx_.clipLayer = wasClip;
}

void StageWalk::drawObject(const DisplayObject& obj, const player::Matrix& parentM,
                           const player::ColorTransform& parentCx, Surface& s) {
    if (!obj.visible() || obj.isMaskFor()) return;
    struct LibraryScope { // loading: the object's own movie while it and its children draw
        const player::Library*& lib;
        const player::Library* saved;
        ~LibraryScope() { lib = saved; }
    } libraryScope{lib_, lib_};
    lib_ = &obj.library();
    const player::Matrix m = parentM * obj.matrix();
    const player::ColorTransform cx = parentCx * obj.colorTransform();
    if (cx.aMul <= 0 && cx.aAdd <= 0 && obj.filters().empty()) return; // fully transparent

    const format::BlendMode mode = obj.blendMode();
    // Alpha and erase need a parent layer to act on; drawn onto the stage they show nothing.
    if ((mode == format::BlendMode::Alpha || mode == format::BlendMode::Erase) && !s.group) return;
    if (obj.filters().empty() && !obj.maskObject() && drawsThroughBitmap(obj)) { // cache
        drawCached(obj, m, cx, s);
        return;
    }
    const bool layered = needsLayer(mode) || !obj.filters().empty() || obj.maskObject();
    if (!layered) {
        drawContent(obj, m, cx, s);
        return;
    }
    // cache: a scroll rect on an object with filters or a script mask moves and cuts it here
    const std::optional<player::Bounds>& scroll = obj.scrollRect();
    player::Matrix content = m;
    QPolygonF scrollOutline;
    if (scroll) {
        const auto moved = scrolledContent(*scroll, m);
        if (!moved) return;
        content = *moved;
        scrollOutline = (toQt(m) * stageToDevice_)
                            .map(QPolygonF(QRectF(0, 0, scroll->width(), scroll->height())));
    }
    if (!obj.filters().empty() && !scroll) content = snappedToPixels(obj, content); // filters
    QRect area = scroll ? scrollOutline.boundingRect().toAlignedRect() : deviceBounds(obj, content);
    if (!obj.filters().empty()) area = area.marginsAdded(filterMargins(obj.filters(), scale_));
    if (obj.blendMode() == format::BlendMode::Layer || needsLayer(obj.blendMode()))
        area = area.intersected(QRect(s.origin, s.image->size()));
    if (area.isEmpty()) return;
    const QPoint at = area.topLeft() - s.origin;
    // A finished layer from an earlier frame serves while nothing about the object changed
    // (a script mask may move on its own, so masked objects are always drawn afresh).
    const bool whole = !(obj.blendMode() == format::BlendMode::Layer || needsLayer(obj.blendMode())) && !scroll;
    StageCache::Layer* cached = obj.maskObject() ? nullptr : reusableLayer(obj, content, area, whole);
    if (cached && cached->cx == cx) {
        s.painter->end();
        compositeLayer(*s.image, cached->image, at, obj.blendMode());
        s.painter->begin(s.image);
        return;
    }
    QImage layer = newLayer(area.size());
    {
        QPainter p(&layer);
        Surface ls{&layer, &p, area.topLeft(), true};
        drawContent(obj, content, cx, ls);
    }
    cutToOutline(layer, area.topLeft(), scrollOutline, ctx_.antialias); // cache
    if (mode == format::BlendMode::Alpha && obj.filters().empty() && !layer.isNull()) {
        // cache: alpha acts only where its object draws; elsewhere the parent stays
        QImage coverage = newLayer(area.size());
        player::ColorTransform opaque = cx;
        opaque.aMul = 0;
        opaque.aAdd = 255;
        {
            QPainter p(&coverage);
            Surface cs{&coverage, &p, area.topLeft(), true};
            drawContent(obj, content, opaque, cs);
        }
        keepUncovered(layer, coverage);
    }
    if (!obj.filters().empty()) applyFilters(layer, obj.filters(), scale_);
    if (!obj.maskObject())
        cache_.layers[obj.serial()] = {obj.version(), content, cx, area, layer, true, whole, {}};
    if (const DisplayObject* maskObj = obj.maskObject()) {
        QImage maskImage = newLayer(area.size());
        QPainter p(&maskImage);
        Surface ms{&maskImage, &p, area.topLeft()};
        const DisplayObject* parent = maskObj->parent();
        drawMaskShape(*maskObj, parent ? parent->concatenatedMatrix() : player::Matrix(), ms);
        p.end();
        applyMask(layer, maskImage);
    }
    s.painter->end();
    compositeLayer(*s.image, layer, at, obj.blendMode());
    s.painter->begin(s.image);
}

// ---- cache ----
void StageWalk::drawCached(const DisplayObject& obj, const player::Matrix& m,
                           const player::ColorTransform& cx, Surface& s) {
    const std::optional<player::Bounds>& scroll = obj.scrollRect();
    player::Matrix content = m;
    QRectF bounds;
    if (scroll) {
        // The content moves by the rectangle's corner and is cut to its size.
        const auto moved = scrolledContent(*scroll, m);
        if (!moved) return;
        content = *moved;
        bounds = QRectF(0, 0, scroll->width(), scroll->height());
    } else {
        const player::Bounds b = obj.localBounds();
        if (!b.valid) return;
        bounds = QRectF(QPointF(b.xMin, b.yMin), QPointF(b.xMax, b.yMax));
    }
    const CachedPlacement place = placeCachedBitmap(toQt(m) * stageToDevice_, bounds, scroll.has_value(),
                                                        obj.cacheAsBitmap());
    if (!place.fits) {
        drawContent(obj, content, cx, s);
        return;
    }
    const QRect area = place.area.intersected(QRect(s.origin, s.image->size()));
    if (area.isEmpty()) return;
    // The device shift in the stage's twips.
    const QTransform back = stageToDevice_.inverted();
    const QPointF shift = back.map(place.shift) - back.map(QPointF(0, 0));
    content.tx += shift.x();
    content.ty += shift.y();
    const QPoint at = area.topLeft() - s.origin;
    auto composite = [&](const QImage& layer) {
        if (!needsLayer(obj.blendMode())) { // keeps the surface's clip
            s.painter->save();
            s.painter->resetTransform();
            s.painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
            s.painter->drawImage(at, layer);
            s.painter->restore();
            return;
        }
        s.painter->end();
        compositeLayer(*s.image, layer, at, obj.blendMode());
        s.painter->begin(s.image);
    };
    const bool whole = area == place.area;
    if (StageCache::Layer* cached = reusableLayer(obj, content, area, whole)) {
        // A new colour transform re-colours the kept pixels; the content is not drawn again.
        if (!(cached->cx == cx)) {
            cached->image = cached->raw;
            applyCachedColorTransform(cached->image, cx);
            cached->cx = cx;
        }
        composite(cached->image);
        return;
    }
    QImage layer = newLayer(area.size());
    if (layer.isNull()) return;
    {
        QPainter p(&layer);
        Surface ls{&layer, &p, area.topLeft(), true};
        drawContent(obj, content, player::ColorTransform(), ls);
    }
    cutToOutline(layer, area.topLeft(), place.clip, ctx_.antialias);
    const QImage raw = layer;
    applyCachedColorTransform(layer, cx);
    cache_.layers[obj.serial()] = {obj.version(), content, cx, area, layer, true, whole, raw};
    composite(layer);
}

void StageWalk::drawContent(const DisplayObject& obj, const player::Matrix& m,
                            const player::ColorTransform& cx, Surface& s) {
    if (auto bg = obj.opaqueBackground()) {
        player::Bounds b = obj.localBounds();
        if (b.valid) {
            // cache: at low quality the box takes whole pixels by their centres, as fills do
            QPainterPath box;
            box.addRect(QRectF(QPointF(b.xMin, b.yMin), QPointF(b.xMax, b.yMax)));
            s.painter->save();
            if (ctx_.antialias) {
                s.painter->setTransform(device(m, s));
                s.painter->setRenderHint(QPainter::Antialiasing, true);
                s.painter->fillPath(box, QColor(bg->r, bg->g, bg->b));
            } else {
                s.painter->resetTransform();
                s.painter->setRenderHint(QPainter::Antialiasing, false);
                s.painter->fillPath(pixelCoverage(box, device(m, s), s.image->rect()),
                                    QColor(bg->r, bg->g, bg->b));
            }
            s.painter->restore();
        }
    }
    const Character* c = obj.character();
    switch (obj.type()) {
    case DisplayType::MovieClip:
    case DisplayType::Button: {
        drawDrawing(*s.painter, obj, device(m, s), toRender(cx), ctx_); // drawing: below the children
        drawList(childrenOf(obj), m, cx, s);
        return;
    }
    case DisplayType::Shape:
        if (auto* def = c ? c->as<format::DefineShape>() : nullptr)
            drawShape(*s.painter, shapeOf(*c, *def), device(m, s), toRender(cx), ctx_);
        return;
    case DisplayType::MorphShape:
        if (auto* def = c ? c->as<format::DefineMorphShape>() : nullptr)
            drawShape(*s.painter, morphOf(*c, *def, obj.ratio()), device(m, s), toRender(cx), ctx_);
        return;
    case DisplayType::StaticText:
        if (auto* def = c ? c->as<format::DefineText>() : nullptr)
            drawText(*s.painter, *def, device(m, s), toRender(cx), ctx_);
        return;
    case DisplayType::Bitmap:
        if (const QImage* image = c ? imageOf(*c) : nullptr)
            drawBitmap(*s.painter, *image, device(m, s), toRender(cx), ctx_.antialias);
        else if (auto* sb = dynamic_cast<const player::ScriptBitmap*>(&obj))
            drawScriptBitmap(*s.painter, *sb, device(m, s), toRender(cx), ctx_.antialias);
        return;
    case DisplayType::Video: // video
        if (auto* v = dynamic_cast<const player::VideoObject*>(&obj))
            drawVideo(*s.painter, *v, device(m, s), toRender(cx));
        return;
    case DisplayType::EditText:
        drawFieldObject(*s.painter, *obj.asEditText(), device(m, s), toRender(cx), ctx_);
        return;
    }
}

} // namespace

namespace {

// Where the stage lands in the viewport ("show all": the whole stage, aspect kept, centred),
// with its scale; nothing when there is no stage to draw.
struct StagePlacement {
    QRectF rect;
    double scale = 1;
};

std::optional<StagePlacement> placeStage(const player::Player& player, const QRect& viewport) {
    const player::StageInfo& stage = player.stage();
    if (!player.root() || stage.widthTwips <= 0 || stage.heightTwips <= 0 || viewport.isEmpty())
        return std::nullopt;
    const double sw = stage.widthTwips / 20.0, sh = stage.heightTwips / 20.0;
    const double scale = std::min(viewport.width() / sw, viewport.height() / sh);
    return StagePlacement{QRectF(viewport.x() + (viewport.width() - sw * scale) / 2,
                                 viewport.y() + (viewport.height() - sh * scale) / 2, sw * scale, sh * scale),
                          scale};
}

// What the stage image depends on: every level's identity and version (a version changes
// with anything drawn below it), the placement, background and quality.
StageCache::Key stageKey(const player::Player& player, const QRectF& stageRect, const QRect& clip) {
    uint64_t levelSerials = 0, levelVersion = 0;
    for (const player::MovieClip* level : player.levels()) {
        levelSerials = levelSerials * 1000003u + level->serial();
        levelVersion = std::max({levelVersion, level->version(), level->placeVersion()});
    }
    return StageCache::Key{levelSerials, levelVersion, stageRect, clip, player.stage().background,
                           player.quality() != player::Quality::Low};
}

} // namespace

bool stageUpToDate(const player::Player& player, const QRect& viewport) {
    const auto placed = placeStage(player, viewport);
    const auto* cache = dynamic_cast<const StageCache*>(player.drawCache());
    if (!placed || !cache || !cache->valid) return false;
    const QRect clip = placed->rect.toAlignedRect().intersected(viewport);
    return cache->key == stageKey(player, placed->rect, clip);
}

void renderStage(const player::Player& player, QPainter& painter, const QRect& viewport,
                 const QColor& letterbox) {
    painter.save();
    painter.resetTransform();
    painter.fillRect(viewport, letterbox);
    const auto placed = placeStage(player, viewport);
    if (!placed) {
        painter.restore();
        return;
    }
    const player::StageInfo& stage = player.stage();
    const QRectF stageRect = placed->rect;
    const double scale = placed->scale;
    const uint32_t bg = stage.background;
    painter.fillRect(stageRect, QColor(int(bg >> 16 & 0xFF), int(bg >> 8 & 0xFF), int(bg & 0xFF)));

    const QTransform stageToDevice = QTransform::fromTranslate(-stage.xMinTwips, -stage.yMinTwips) *
                                     QTransform::fromScale(scale / 20.0, scale / 20.0) *
                                     QTransform::fromTranslate(stageRect.x(), stageRect.y());
    const QRect clip = stageRect.toAlignedRect().intersected(viewport);
    if (clip.isEmpty()) {
        painter.restore();
        return;
    }
    auto* cache = dynamic_cast<StageCache*>(player.drawCache());
    if (!cache) {
        auto fresh = std::make_unique<StageCache>();
        cache = fresh.get();
        player.setDrawCache(std::move(fresh));
    }
    const StageCache::Key key = stageKey(player, stageRect, clip);
    if (cache->valid && cache->key == key) {
        painter.drawImage(clip.topLeft(), cache->image);
        painter.restore();
        return;
    }
    if (cache->key.stage != key.stage || cache->key.antialias != key.antialias) cache->layers.clear();
    for (auto& [serial, layer] : cache->layers) layer.used = false;
    StageWalk walk(player, stageToDevice, scale, *cache);
    // The stage is drawn into an image of its own, where layers can be composited, then
    // laid over the background.
    // The background is part of the stage image: blend modes combine with it.
    QImage image = newLayer(clip.size());
    image.fill(QColor(int(bg >> 16 & 0xFF), int(bg >> 8 & 0xFF), int(bg & 0xFF)));
    {
        QPainter p(&image);
        Surface s{&image, &p, clip.topLeft()};
        const auto levels = player.levels();
        walk.drawList(std::vector<const DisplayObject*>(levels.begin(), levels.end()),
                      player::Matrix(), player::ColorTransform(), s);
    }
    painter.drawImage(clip.topLeft(), image);
    painter.restore();
    std::erase_if(cache->layers, [](const auto& entry) { return !entry.second.used; });
    cache->key = key;
    cache->image = std::move(image);
    cache->valid = true;
}

// ---- script bitmaps ----
void renderObjectInto(const player::Player& player, const player::DisplayObject& obj, QImage& target,
                      const QTransform& toTarget, const player::ColorTransform& cx) {
    StageCache cache;
    const QTransform twipsToTarget = QTransform::fromScale(1 / 20.0, 1 / 20.0) * toTarget;
    const double scale = std::sqrt(std::abs(toTarget.determinant()));
    StageWalk walk(player, twipsToTarget, scale > 0 ? scale : 1, cache);
    QPainter p(&target);
    Surface s{&target, &p, QPoint(0, 0), true};
    if (obj.type() == DisplayType::MovieClip || obj.type() == DisplayType::Button)
        walk.drawList(childrenOf(obj), player::Matrix(), cx, s);
    else
        walk.drawList({&obj}, obj.matrix().inverted(), cx, s);
}

} // namespace yx::render
