#include "engine/player/DisplayObject.h"

#include <cmath>
#include <numbers>

#include "engine/format/Strings.h"
#include "engine/player/Button.h"
#include "engine/player/EditText.h"
#include "engine/player/HitTest.h"
#include "engine/player/MovieClip.h"
#include "engine/player/Movie.h"
#include "engine/player/Runtime.h"

namespace yx::player {

namespace {
constexpr double kPi = std::numbers::pi;

double normalizeRadians(double r) {
    if (!std::isfinite(r)) return 0;
    r = std::fmod(r, 2 * kPi);
    if (r > kPi) r -= 2 * kPi;
    if (r < -kPi) r += 2 * kPi;
    return r;
}
} // namespace

DisplayObject::DisplayObject(Runtime& rt, DisplayType type, const Character* character)
    : rt_(rt), type_(type), character_(character), serial_(rt.nextSerial()) {
    rt_.memory().objectCreated();
}

DisplayObject::~DisplayObject() {
    rt_.memory().objectDestroyed();
    if (mask_) mask_->maskedBy_ = nullptr;
    if (maskedBy_) maskedBy_->mask_ = nullptr;
}

MovieClip* DisplayObject::asMovieClip() {
    return type_ == DisplayType::MovieClip ? static_cast<MovieClip*>(this) : nullptr;
}
const MovieClip* DisplayObject::asMovieClip() const {
    return type_ == DisplayType::MovieClip ? static_cast<const MovieClip*>(this) : nullptr;
}
Button* DisplayObject::asButton() {
    return type_ == DisplayType::Button ? static_cast<Button*>(this) : nullptr;
}
const Button* DisplayObject::asButton() const {
    return type_ == DisplayType::Button ? static_cast<const Button*>(this) : nullptr;
}
EditText* DisplayObject::asEditText() {
    return type_ == DisplayType::EditText ? static_cast<EditText*>(this) : nullptr;
}
const EditText* DisplayObject::asEditText() const {
    return type_ == DisplayType::EditText ? static_cast<const EditText*>(this) : nullptr;
}

int DisplayObject::nesting() const {
    int n = 0;
    for (const DisplayObject* p = parent_; p; p = p->parent_) ++n;
    return n;
}

int DisplayObject::swfVersion() const { return movie_ ? movie_->version() : rt_.swfVersion(); }

Library& DisplayObject::library() const { return movie_ ? movie_->library : rt_.library(); }

void DisplayObject::changed() {
    // Versions come from one counter, so an object never shows an old number again.
    uint64_t v = rt_.nextVersion();
    for (DisplayObject* o = this; o; o = o->parent_) o->version_ = v;
}

void DisplayObject::placed() {
    uint64_t v = rt_.nextVersion();
    placeVersion_ = v;
    for (DisplayObject* o = parent_; o; o = o->parent_) o->version_ = v;
}

void DisplayObject::setMatrix(const Matrix& m) {
    matrix_ = m;
    updateCachedTransform();
    placed();
}

void DisplayObject::setMaskObject(DisplayObject* mask) {
    if (mask_ == mask) return;
    if (mask_) mask_->maskedBy_ = nullptr;
    mask_ = mask;
    if (mask) {
        if (mask->maskedBy_) mask->maskedBy_->mask_ = nullptr;
        mask->maskedBy_ = this;
        mask->changed();
    }
    changed();
}

// Scale, rotation and skew are kept apart from the matrix so that setting one leaves the
// others exactly as they were (as _xscale after _rotation does in Flash Player).
void DisplayObject::updateCachedTransform() {
    const Matrix& m = matrix_;
    xScale_ = std::hypot(m.a, m.b);
    double ys = std::hypot(m.c, m.d);
    double skewY = std::atan2(m.b, m.a);
    double skewX;
    if (m.a * m.d - m.b * m.c < 0) {
        ys = -ys;
        skewX = std::atan2(m.c, -m.d);
    } else {
        skewX = std::atan2(-m.c, m.d);
    }
    yScale_ = ys;
    rotation_ = skewY;
    skew_ = skewX - skewY;
}

void DisplayObject::rebuildMatrix() {
    double skewX = rotation_ + skew_;
    matrix_.a = xScale_ * std::cos(rotation_);
    matrix_.b = xScale_ * std::sin(rotation_);
    matrix_.c = -yScale_ * std::sin(skewX);
    matrix_.d = yScale_ * std::cos(skewX);
}

void DisplayObject::setX(double px) {
    if (!std::isfinite(px)) return;
    matrix_.tx = std::round(px * 20);
    scriptTransformed_ = true;
    placed();
}

void DisplayObject::setY(double px) {
    if (!std::isfinite(px)) return;
    matrix_.ty = std::round(px * 20);
    scriptTransformed_ = true;
    placed();
}

double DisplayObject::rotation() const { return normalizeRadians(rotation_) * 180.0 / kPi; }

void DisplayObject::setXScale(double percent) {
    if (!std::isfinite(percent)) return;
    xScale_ = percent / 100.0;
    rebuildMatrix();
    scriptTransformed_ = true;
    placed();
}

void DisplayObject::setYScale(double percent) {
    if (!std::isfinite(percent)) return;
    yScale_ = percent / 100.0;
    rebuildMatrix();
    scriptTransformed_ = true;
    placed();
}

void DisplayObject::setRotation(double degrees) {
    if (!std::isfinite(degrees)) return;
    rotation_ = normalizeRadians(degrees * kPi / 180.0);
    rebuildMatrix();
    scriptTransformed_ = true;
    placed();
}

void DisplayObject::setAlpha(double percent) {
    if (!std::isfinite(percent)) return;
    cxform_.aMul = percent / 100.0;
    scriptTransformed_ = true;
    placed();
}

void DisplayObject::setScriptColorTransform(const ColorTransform& c) {
    cxform_ = c;
    scriptTransformed_ = true;
    placed();
}

double DisplayObject::width() const { return matrix_.apply(localBounds()).width() / 20.0; }
double DisplayObject::height() const { return matrix_.apply(localBounds()).height() / 20.0; }

void DisplayObject::setWidth(double px) {
    double w = width();
    if (!std::isfinite(px) || w <= 0) return;
    xScale_ *= px / w;
    rebuildMatrix();
    scriptTransformed_ = true;
    placed();
}

void DisplayObject::setHeight(double px) {
    double h = height();
    if (!std::isfinite(px) || h <= 0) return;
    yScale_ *= px / h;
    rebuildMatrix();
    scriptTransformed_ = true;
    placed();
}

Matrix DisplayObject::concatenatedMatrix() const {
    Matrix m = matrix_;
    for (const DisplayObject* p = parent_; p; p = p->parent_) m = p->matrix_ * m;
    return m;
}

ColorTransform DisplayObject::concatenatedColorTransform() const {
    ColorTransform c = cxform_;
    for (const DisplayObject* p = parent_; p; p = p->parent_) c = p->cxform_ * c;
    return c;
}

Bounds DisplayObject::boundsIn(const DisplayObject* space) const {
    Matrix toStage = concatenatedMatrix();
    if (space) toStage = space->concatenatedMatrix().inverted() * toStage;
    return toStage.apply(localBounds());
}

Point2 DisplayObject::localToGlobal(Point2 px) const {
    Point2 t = concatenatedMatrix().apply(Point2{px.x * 20, px.y * 20});
    return {t.x / 20, t.y / 20};
}

Point2 DisplayObject::globalToLocal(Point2 px) const {
    Point2 t = concatenatedMatrix().inverted().apply(Point2{px.x * 20, px.y * 20});
    return {t.x / 20, t.y / 20};
}

bool DisplayObject::hitTest(Point2 stageTwips, bool) const {
    return boundsIn(nullptr).contains(stageTwips.x, stageTwips.y);
}

std::string DisplayObject::targetPath() const {
    if (!parent_) return "_level" + std::to_string(depth_);
    return parent_->targetPath() + "." + name_;
}

void DisplayObject::applyPlace(const format::PlaceObject& p) {
    if (p.matrix && !scriptTransformed_) setMatrix(Matrix(*p.matrix));
    if (p.colorTransform && !scriptTransformed_) {
        cxform_ = ColorTransform(*p.colorTransform);
        placed();
    }
    if (p.ratio) ratio_ = *p.ratio;
    if (p.name) name_ = format::decodeString(*p.name, uint8_t(swfVersion()));
    if (p.clipDepth) clipDepth_ = *p.clipDepth;
    if (p.filters) filters_ = *p.filters;
    if (p.blendMode) blend_ = *p.blendMode;
    if (p.bitmapCache) cacheAsBitmap_ = *p.bitmapCache != 0;
    if (p.visible) visible_ = *p.visible != 0;
    if (p.backgroundColor) opaqueBackground_ = *p.backgroundColor;
    if (p.clipActions) clipActions_ = *p.clipActions;
    // A move that only changes the matrix or colour leaves what the object draws as it was.
    if (p.characterId || p.ratio || p.clipDepth || p.filters || p.blendMode || p.bitmapCache || p.visible ||
        p.backgroundColor || !p.move)
        changed();
}

Bounds Graphic::localBounds() const {
    const Character* c = character();
    if (!c) return {};
    if (auto* s = c->as<format::DefineShape>()) return toBounds(s->bounds);
    if (auto* m = c->as<format::DefineMorphShape>()) {
        double t = ratio() / 65535.0;
        auto lerp = [t](double a, double b) { return a + (b - a) * t; };
        const auto &s = m->startBounds, &e = m->endBounds;
        return {lerp(s.xMin, e.xMin), lerp(s.yMin, e.yMin), lerp(s.xMax, e.xMax),
                lerp(s.yMax, e.yMax), true};
    }
    if (auto* t = c->as<format::DefineText>()) return toBounds(t->bounds);
    if (auto* b = c->as<BitmapDef>()) {
        auto size = bitmapSize(*b);
        if (size.first <= 0 || size.second <= 0) return {};
        return {0, 0, size.first * 20.0, size.second * 20.0, true};
    }
    return {};
}

bool Graphic::hitTest(Point2 stageTwips, bool shapeFlag) const {
    if (!DisplayObject::hitTest(stageTwips, false)) return false;
    if (!shapeFlag) return true;
    const Character* c = character();
    if (auto* s = c ? c->as<format::DefineShape>() : nullptr) {
        bool ok = false;
        Matrix inv = concatenatedMatrix().inverted(&ok);
        return ok && shapeContains(*s, inv.apply(stageTwips));
    }
    return true;
}

} // namespace yx::player
