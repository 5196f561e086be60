#include "engine/avm1/bridge/DisplayAdapter.h"

#include <algorithm>
#include <cmath>

#include "engine/avm1/Function.h"
#include "engine/avm1/Vm.h"
#include "engine/avm1/bridge/Avm1Engine.h"
#include "engine/format/Strings.h"
#include "engine/player/Button.h"
#include "engine/player/EditText.h"
#include "engine/player/MovieClip.h"
#include "engine/player/Player.h"
#include "engine/player/Runtime.h"
#include "engine/player/Video.h"

namespace yx::avm1::bridge {

namespace {

avm1::DisplayObject* adapt(player::DisplayObject* o) { return o ? &DisplayAdapter::of(*o) : nullptr; }

// Shapes, bitmaps and static text have no script side in AVM1.
// Buttons became script objects in SWF 6.
bool scriptVisible(const player::DisplayObject& o) {
    auto t = o.type();
    return t == player::DisplayType::MovieClip || t == player::DisplayType::EditText ||
           t == player::DisplayType::Video ||
           (t == player::DisplayType::Button && o.swfVersion() >= 6);
}

// Flash Player's answer for the bounds of an object with nothing drawn.
constexpr double kEmptyBounds = 6710886.35;

const char* qualityName(player::Quality q) {
    switch (q) {
    case player::Quality::Low: return "LOW";
    case player::Quality::Medium: return "MEDIUM";
    case player::Quality::High: return "HIGH";
    case player::Quality::Best: return "BEST";
    }
    return "HIGH";
}

// A clip's own box is the union of what it draws, each part carried into the clip's space
// on its own; only the last step, into the asked space, transforms that box. Whole twips.
player::Bounds roundedTwips(player::Bounds b) {
    if (b.valid) {
        b.xMin = std::round(b.xMin);
        b.yMin = std::round(b.yMin);
        b.xMax = std::round(b.xMax);
        b.yMax = std::round(b.yMax);
    }
    return b;
}

player::Bounds boundsUnder(const player::DisplayObject& o, const player::Matrix& m) {
    const player::MovieClip* mc = o.asMovieClip();
    if (!mc) return m.apply(o.localBounds());
    player::Bounds b;
    for (const player::DisplayObject* k : mc->children()) b.add(boundsUnder(*k, m * k->matrix()));
    return b;
}

player::Bounds scriptBounds(const player::DisplayObject& o) { return boundsUnder(o, {}); }

} // namespace

DisplayAdapter& DisplayAdapter::of(player::DisplayObject& object) {
    if (auto* a = existing(object)) return *a;
    auto made = std::make_unique<DisplayAdapter>(object);
    DisplayAdapter& ref = *made;
    object.setScriptData(std::move(made));
    return ref;
}

DisplayAdapter* DisplayAdapter::existing(const player::DisplayObject& object) {
    return dynamic_cast<DisplayAdapter*>(object.scriptData());
}

player::MovieClip* DisplayAdapter::clip() const { return obj_.asMovieClip(); }

Avm1Engine* DisplayAdapter::engine() const {
    return dynamic_cast<Avm1Engine*>(obj_.runtime().script());
}

DisplayKind DisplayAdapter::kind() const {
    switch (obj_.type()) {
    case player::DisplayType::MovieClip: return DisplayKind::MovieClip;
    case player::DisplayType::Button: return DisplayKind::Button;
    case player::DisplayType::EditText: return DisplayKind::TextField;
    case player::DisplayType::Video: return DisplayKind::Video;
    default: return DisplayKind::Shape;
    }
}

avm1::DisplayObject* DisplayAdapter::parent() const { return adapt(obj_.parent()); }

avm1::DisplayObject* DisplayAdapter::childByName(std::string_view name, bool caseSensitive) const {
    auto* c = clip();
    if (name.empty()) return nullptr; // unnamed objects are out of reach
    if (const auto* b = dynamic_cast<const player::Button*>(&obj_)) {
        // A button's shown children answer by name as a clip's do.
        for (const auto& [depth, child] : b->stateChildren())
            if (scriptVisible(*child) && !child->name().empty() &&
                (caseSensitive ? child->name() == name : equalsFolded(child->name(), name)))
                return adapt(child.get());
        return nullptr;
    }
    if (!c) return nullptr;
    player::DisplayObject* found = c->childByName(name, caseSensitive);
    // The player folds ASCII letters only; scripts fold the other letters too.
    if (!found && !caseSensitive)
        for (auto* child : c->children())
            if (equalsFolded(child->name(), name)) {
                found = child;
                break;
            }
    // A named shape, bitmap or static text has no script side: its name answers the clip
    // holding it.
    if (found && !scriptVisible(*found)) found = c;
    return adapt(found);
}

std::vector<avm1::DisplayObject*> DisplayAdapter::children() const {
    std::vector<avm1::DisplayObject*> out;
    if (auto* c = clip())
        for (auto* child : c->children())
            if (scriptVisible(*child)) out.push_back(adapt(child));
    return out;
}

avm1::DisplayObject* DisplayAdapter::childAtDepth(int depth) const {
    auto* c = clip();
    if (depth > 2130706428 - player::kScriptDepthBase) return nullptr;
    player::DisplayObject* found = c ? c->childAtDepth(depth + player::kScriptDepthBase) : nullptr;
    if (!found) return nullptr;
    // An object with no script side (a shape) is answered by the clip holding it.
    return scriptVisible(*found) ? adapt(found) : adapt(c);
}

Value DisplayAdapter::property(PropIndex p) const {
    player::Player& pl = obj_.runtime().player();
    switch (p) {
    case PropIndex::X: return obj_.x();
    case PropIndex::Y: return obj_.y();
    case PropIndex::XScale: return obj_.xScale();
    case PropIndex::YScale: return obj_.yScale();
    case PropIndex::Alpha: return obj_.alpha();
    case PropIndex::Visible: return obj_.visible();
    case PropIndex::Width: return obj_.width();
    case PropIndex::Height: return obj_.height();
    case PropIndex::Rotation: return obj_.rotation();
    case PropIndex::Url: return url();
    case PropIndex::HighQuality:
        return pl.quality() == player::Quality::Low ? 0.0 : pl.quality() == player::Quality::Best ? 2.0 : 1.0;
    case PropIndex::FocusRect: {
        // One movie-wide setting, read through the root; SWF 5 movies see it as 1/0 on every
        // object, later ones as a boolean on the root while other objects keep their own
        // (null until set).
        const bool global = engine() ? engine()->focusRect : true;
        Vm* vm = engine() ? engine()->vm() : nullptr;
        if (vm && vm->version() <= 5) return global ? 1.0 : 0.0;
        if (obj_.parent()) return focusRect_;
        return global;
    }
    case PropIndex::SoundBufTime: return engine() ? engine()->soundBufTime : 5.0;
    case PropIndex::Quality: return qualityName(pl.quality());
    case PropIndex::XMouse:
    case PropIndex::YMouse: {
        player::Point2 local = obj_.globalToLocal({pl.mouseX(), pl.mouseY()});
        return p == PropIndex::XMouse ? local.x : local.y;
    }
    default: return Value();
    }
}

void DisplayAdapter::setProperty(PropIndex p, const Value& v) {
    Avm1Engine* e = engine();
    if (!e || !e->vm()) return;
    Vm& vm = *e->vm();
    player::Player& pl = obj_.runtime().player();
    if (setFieldSize(p, vm.toNumber(v))) return;
    switch (p) {
    case PropIndex::Visible: obj_.setVisible(vm.toBool(v)); return;
    case PropIndex::Quality: {
        std::string q = vm.toString(v);
        std::transform(q.begin(), q.end(), q.begin(), [](unsigned char ch) { return std::toupper(ch); });
        if (q == "LOW") pl.setQuality(player::Quality::Low);
        else if (q == "MEDIUM") pl.setQuality(player::Quality::Medium);
        else if (q == "HIGH") pl.setQuality(player::Quality::High);
        else if (q == "BEST") pl.setQuality(player::Quality::Best);
        return;
    }
    case PropIndex::FocusRect:
        if (obj_.parent() && vm.version() > 5) {
            focusRect_ = vm.toBool(v);
        } else if (!v.isNullish()) {
            // undefined and null leave the movie-wide setting alone and an object turns it
            // off; otherwise it is on unless the value reads as 0 (NaN counts as on).
            e->focusRect = !v.isObject() && vm.toNumber(v) != 0;
        }
        return;
    case PropIndex::Url:
    case PropIndex::XMouse:
    case PropIndex::YMouse: return;
    default: break;
    }
    // undefined and null leave a number property alone in every version.
    if (v.isNullish()) return;
    double d = vm.toNumber(v);
    if (std::isnan(d)) return;
    // Positions are whole twips in 32 bits; what does not fit lands on -2^31 twips.
    auto twipsFit = [](double px) {
        return std::isfinite(px) && std::fabs(px * 20) < 2147483648.0 ? px : -2147483648.0 / 20;
    };
    switch (p) {
    case PropIndex::X: obj_.setX(twipsFit(d)); break;
    case PropIndex::Y: obj_.setY(twipsFit(d)); break;
    case PropIndex::XScale: obj_.setXScale(d); break;
    case PropIndex::YScale: obj_.setYScale(d); break;
    case PropIndex::Alpha: obj_.setAlpha(d); break;
    case PropIndex::Width: if (d >= 0) obj_.setWidth(d); break;
    case PropIndex::Height: if (d >= 0) obj_.setHeight(d); break;
    case PropIndex::Rotation: obj_.setRotation(d); break;
    case PropIndex::HighQuality:
        pl.setQuality(d <= 0 ? player::Quality::Low : d >= 2 ? player::Quality::Best : player::Quality::High);
        break;
    case PropIndex::SoundBufTime: e->soundBufTime = d; break;
    default: break;
    }
}

int DisplayAdapter::currentFrame() const {
    auto* c = clip();
    return c ? std::max(1, c->currentFrame()) : 1;
}

int DisplayAdapter::totalFrames() const {
    auto* c = clip();
    return c ? c->totalFrames() : 1;
}

int DisplayAdapter::framesLoaded() const {
    auto* c = clip();
    return c ? c->framesLoaded() : 1;
}

void DisplayAdapter::gotoFrame(int frame, bool play) {
    if (auto* c = clip()) c->gotoFrame(std::max(1, frame), play);
}

bool DisplayAdapter::gotoLabel(std::string_view label, bool play) {
    auto* c = clip();
    return c && c->gotoLabel(label, play);
}

int DisplayAdapter::frameForLabel(std::string_view label) const {
    auto* c = clip();
    return c ? c->frameForLabel(label) : 0;
}

void DisplayAdapter::play() {
    if (auto* c = clip()) c->play();
}

void DisplayAdapter::stop() {
    if (auto* c = clip()) c->stop();
}

bool DisplayAdapter::isPlaying() const {
    auto* c = clip();
    return c && c->isPlaying();
}

std::vector<std::shared_ptr<const Code>> DisplayAdapter::frameActions(int frame) const {
    std::vector<std::shared_ptr<const Code>> out;
    auto* c = clip();
    if (!c || !c->timeline() || frame < 1 || frame > c->framesLoaded()) return out;
    for (const auto& cmd : c->timeline()->commands(frame)) {
        if (auto* action = std::get_if<format::DoAction>(&cmd)) {
            auto code = std::make_shared<Code>();
            code->bytes = action->actions;
            code->swfVersion = obj_.swfVersion();
            out.push_back(std::move(code));
        }
    }
    return out;
}

avm1::DisplayObject* DisplayAdapter::duplicate(std::string_view newName, int depth) {
    auto* p = obj_.parent() ? obj_.parent()->asMovieClip() : nullptr;
    if (!p || obj_.removed()) return nullptr;
    // Duplicates go no deeper than the player's last depth.
    const int64_t internal = int64_t(depth) + player::kScriptDepthBase;
    if (internal > 2130706428) return nullptr;
    return adapt(p->duplicateChild(obj_, std::string(newName), static_cast<int>(internal)));
}

bool DisplayAdapter::removeSelf() {
    // Only objects at script depths can be removed by script; the timeline owns the others.
    auto* p = obj_.parent() ? obj_.parent()->asMovieClip() : nullptr;
    // The player's removable range ends at 2130706416 internal (2130690032 as scripts see it).
    if (!p || obj_.removed() || depth() < 0 || depth() >= 2130690032) return false;
    return p->removeChild(obj_);
}

avm1::DisplayObject* DisplayAdapter::attachSymbol(std::string_view exportName,
                                                  std::string_view newName, int depth) {
    auto* c = clip();
    if (!c || obj_.removed()) return nullptr;
    // The symbol comes from the library of the movie the clip belongs to (a loaded movie
    // attaches its own symbols); movie clips and buttons can be attached.
    const player::Character* ch = obj_.library().byExportName(exportName);
    if (!ch || (ch->kind != player::CharacterKind::Sprite && ch->kind != player::CharacterKind::Button))
        return nullptr;
    if (depth > 2130706428 - player::kScriptDepthBase) return nullptr; // past the last depth
    return adapt(c->attachCharacter(*ch, std::string(newName), depth + player::kScriptDepthBase));
}

avm1::DisplayObject* DisplayAdapter::createEmptyChild(std::string_view name, int depth) {
    auto* c = clip();
    if (!c || obj_.removed()) return nullptr;
    if (depth > 2130706428 - player::kScriptDepthBase) return nullptr; // past the last depth
    return adapt(c->createEmptyClip(std::string(name), depth + player::kScriptDepthBase));
}

bool DisplayAdapter::swapDepths(int depth) {
    auto* p = obj_.parent() ? obj_.parent()->asMovieClip() : nullptr;
    if (!p || obj_.removed()) return false;
    if (depth > 2130706428 - player::kScriptDepthBase) return false; // past the last depth
    return p->swapChildDepth(obj_, depth + player::kScriptDepthBase);
}

int DisplayAdapter::nextHighestDepth() const {
    auto* c = clip();
    return c ? c->nextHighestDepth() - player::kScriptDepthBase : 0;
}

DisplayObject::Rect DisplayAdapter::bounds(const avm1::DisplayObject* targetSpace) const {
    const player::DisplayObject* space = nullptr;
    if (auto* a = dynamic_cast<const DisplayAdapter*>(targetSpace)) space = &a->object();
    player::Matrix m;
    if (space != &obj_) {
        m = obj_.concatenatedMatrix();
        if (space) m = space->concatenatedMatrix().inverted() * m;
    }
    player::Bounds b = roundedTwips(m.apply(scriptBounds(obj_)));
    if (!b.valid) {
        // Nothing drawn: the player's empty box has every edge at 2^27 - 1 twips; from SWF 8
        // carrying it into another space goes through single precision.
        if (space == &obj_ || obj_.swfVersion() < 8)
            return {kEmptyBounds, kEmptyBounds, kEmptyBounds, kEmptyBounds};
        const double k = 134217727;
        player::Point2 p = m.apply(player::Point2{k, k});
        double x = static_cast<float>(p.x) / 20.0, y = static_cast<float>(p.y) / 20.0;
        return {x, y, x, y};
    }
    return {b.xMin / 20, b.yMin / 20, b.xMax / 20, b.yMax / 20};
}

void DisplayAdapter::localToGlobal(double& x, double& y) const {
    player::Point2 p = obj_.localToGlobal({x, y});
    x = p.x;
    y = p.y;
}

void DisplayAdapter::globalToLocal(double& x, double& y) const {
    player::Point2 p = obj_.globalToLocal({x, y});
    x = p.x;
    y = p.y;
}

bool DisplayAdapter::hitTestPoint(double x, double y, bool shapeFlag) const {
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    // The point is in the coordinates of the movie's root, which may itself be moved.
    const player::DisplayObject* root = &obj_;
    while (root->parent()) root = root->parent();
    return obj_.hitTest(root->matrix().apply(player::Point2{x * 20, y * 20}), shapeFlag);
}

void DisplayAdapter::startDrag(bool lockCenter, const Rect* constraint) {
    if (obj_.removed()) return;
    player::Bounds b;
    if (constraint) {
        b.xMin = constraint->xMin;
        b.yMin = constraint->yMin;
        b.xMax = constraint->xMax;
        b.yMax = constraint->yMax;
        b.valid = true;
    }
    obj_.runtime().player().startDrag(obj_, lockCenter, constraint ? &b : nullptr);
}

std::string DisplayAdapter::dropTarget() const {
    Avm1Engine* e = engine();
    const player::MovieClip* over = obj_.runtime().player().dropTarget(&obj_);
    if (!e || !e->vm() || !over) return {};
    auto& target = DisplayAdapter::of(const_cast<player::MovieClip&>(*over));
    return e->vm()->targetPath(e->vm()->objectFor(&target), true);
}

std::string DisplayAdapter::text() const {
    const auto* t = obj_.asEditText();
    return t ? t->text() : std::string();
}

void DisplayAdapter::setText(std::string_view utf8) {
    if (auto* t = obj_.asEditText()) t->setText(std::string(utf8));
}

std::string DisplayAdapter::htmlText() const {
    const auto* t = obj_.asEditText();
    return t ? t->htmlText() : std::string();
}

void DisplayAdapter::setHtmlText(std::string_view markup) {
    if (auto* t = obj_.asEditText()) t->setHtmlText(std::string(markup));
}

bool DisplayAdapter::html() const {
    const auto* t = obj_.asEditText();
    return t && t->html();
}

void DisplayAdapter::setHtml(bool on) {
    if (auto* t = obj_.asEditText()) t->setHtml(on);
}

std::string DisplayAdapter::variable() const {
    const auto* t = obj_.asEditText();
    return t ? t->variableName() : std::string();
}

void DisplayAdapter::setVariable(std::string_view name) {
    auto* t = obj_.asEditText();
    if (!t) return;
    t->setVariableName(std::string(name));
    if (Avm1Engine* e = engine()) e->fieldBindingChanged(obj_);
}

void DisplayAdapter::resetText() {
    auto* t = obj_.asEditText();
    if (!t) return;
    const auto& def = t->def();
    std::string initial;
    if (def.hasText) initial = format::decodeString(def.initialText, uint8_t(obj_.swfVersion()));
    if (t->html()) t->setHtmlText(std::move(initial));
    else t->setText(std::move(initial));
}

// ---- clips ----

int DisplayAdapter::blendMode() const {
    int m = static_cast<int>(obj_.blendMode());
    return m == 0 ? 1 : m;
}

void DisplayAdapter::setBlendMode(int mode) {
    if (mode >= 1 && mode <= 14) obj_.setBlendMode(static_cast<format::BlendMode>(mode));
}

DisplayObject::ColorXform DisplayAdapter::colorTransform() const {
    const player::ColorTransform& c = obj_.colorTransform();
    return {c.rMul, c.gMul, c.bMul, c.aMul, c.rAdd, c.gAdd, c.bAdd, c.aAdd};
}

void DisplayAdapter::setColorTransform(const ColorXform& c) {
    player::ColorTransform t;
    t.rMul = c.rMul;
    t.gMul = c.gMul;
    t.bMul = c.bMul;
    t.aMul = c.aMul;
    t.rAdd = c.rAdd;
    t.gAdd = c.gAdd;
    t.bAdd = c.bAdd;
    t.aAdd = c.aAdd;
    obj_.setScriptColorTransform(t);
}

namespace {
DisplayObject::MatrixXform toScript(const player::Matrix& m) {
    return {m.a, m.b, m.c, m.d, m.tx / 20, m.ty / 20};
}
DisplayObject::ColorXform toScript(const player::ColorTransform& c) {
    return {c.rMul, c.gMul, c.bMul, c.aMul, c.rAdd, c.gAdd, c.bAdd, c.aAdd};
}
} // namespace

DisplayObject::MatrixXform DisplayAdapter::matrix() const { return toScript(obj_.matrix()); }

void DisplayAdapter::setMatrix(const MatrixXform& m) {
    if (!std::isfinite(m.a) || !std::isfinite(m.b) || !std::isfinite(m.c) || !std::isfinite(m.d) ||
        !std::isfinite(m.tx) || !std::isfinite(m.ty))
        return;
    obj_.setMatrix(player::Matrix(m.a, m.b, m.c, m.d, std::round(m.tx * 20), std::round(m.ty * 20)));
    obj_.setX(obj_.x()); // marks the object as placed by script: the timeline leaves it be
}

DisplayObject::MatrixXform DisplayAdapter::concatenatedMatrix() const {
    return toScript(obj_.concatenatedMatrix());
}

DisplayObject::ColorXform DisplayAdapter::concatenatedColorTransform() const {
    return toScript(obj_.concatenatedColorTransform());
}

// ---- video ----
void DisplayAdapter::attachVideo(std::shared_ptr<const video::SharedPicture> source) {
    if (auto* v = dynamic_cast<player::VideoObject*>(&obj_)) v->attachPicture(std::move(source));
}

void DisplayAdapter::clearVideo() {
    if (auto* v = dynamic_cast<player::VideoObject*>(&obj_)) v->clear();
}

bool DisplayAdapter::videoSmoothing() const {
    auto* v = dynamic_cast<const player::VideoObject*>(&obj_);
    return v && v->smoothing();
}

void DisplayAdapter::setVideoSmoothing(bool on) {
    if (auto* v = dynamic_cast<player::VideoObject*>(&obj_)) v->setSmoothing(on);
}

int DisplayAdapter::videoDeblocking() const {
    auto* v = dynamic_cast<const player::VideoObject*>(&obj_);
    return v ? v->deblocking() : 0;
}

void DisplayAdapter::setVideoDeblocking(int mode) {
    if (auto* v = dynamic_cast<player::VideoObject*>(&obj_)) v->setDeblocking(mode);
}

} // namespace yx::avm1::bridge
