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

namespace yx::avm1::bridge {

namespace {

avm1::DisplayObject* adapt(player::DisplayObject* o) { return o ? &DisplayAdapter::of(*o) : nullptr; }

// Shapes, bitmaps and static text have no script side in AVM1.
bool scriptVisible(const player::DisplayObject& o) {
    auto t = o.type();
    return t == player::DisplayType::MovieClip || t == player::DisplayType::Button ||
           t == player::DisplayType::EditText;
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
    default: return DisplayKind::Shape;
    }
}

avm1::DisplayObject* DisplayAdapter::parent() const { return adapt(obj_.parent()); }

avm1::DisplayObject* DisplayAdapter::childByName(std::string_view name, bool caseSensitive) const {
    auto* c = clip();
    if (!c) return nullptr;
    player::DisplayObject* found = c->childByName(name, caseSensitive);
    // The player folds ASCII letters only; scripts fold the other letters too.
    if (!found && !caseSensitive)
        for (auto* child : c->children())
            if (equalsFolded(child->name(), name)) {
                found = child;
                break;
            }
    // Only shapes go without a name, and scripts cannot reach them.
    if (found && !scriptVisible(*found)) found = nullptr;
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
    player::DisplayObject* found = c ? c->childAtDepth(depth + player::kScriptDepthBase) : nullptr;
    return found && scriptVisible(*found) ? adapt(found) : nullptr;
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
    case PropIndex::FocusRect: return engine() ? engine()->focusRect : Value(true);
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
    if (setFieldSize(p, vm.toNumber(v))) return; // text area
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
    case PropIndex::FocusRect: e->focusRect = v; return;
    case PropIndex::Url:
    case PropIndex::XMouse:
    case PropIndex::YMouse: return;
    default: break;
    }
    double d = vm.toNumber(v);
    if (std::isnan(d)) return;
    switch (p) {
    case PropIndex::X: obj_.setX(d); break;
    case PropIndex::Y: obj_.setY(d); break;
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
    return adapt(p->duplicateChild(obj_, std::string(newName), depth + player::kScriptDepthBase));
}

bool DisplayAdapter::removeSelf() {
    // Only objects at script depths can be removed by script; the timeline owns the others.
    auto* p = obj_.parent() ? obj_.parent()->asMovieClip() : nullptr;
    if (!p || obj_.removed() || depth() < 0) return false;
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
    return adapt(c->attachCharacter(*ch, std::string(newName), depth + player::kScriptDepthBase));
}

avm1::DisplayObject* DisplayAdapter::createEmptyChild(std::string_view name, int depth) {
    auto* c = clip();
    if (!c || obj_.removed()) return nullptr;
    return adapt(c->createEmptyClip(std::string(name), depth + player::kScriptDepthBase));
}

bool DisplayAdapter::swapDepths(int depth) {
    auto* p = obj_.parent() ? obj_.parent()->asMovieClip() : nullptr;
    if (!p || obj_.removed()) return false;
    return p->swapChildDepth(obj_, depth + player::kScriptDepthBase);
}

int DisplayAdapter::nextHighestDepth() const {
    auto* c = clip();
    return c ? c->nextHighestDepth() - player::kScriptDepthBase : 0;
}

DisplayObject::Rect DisplayAdapter::bounds(const avm1::DisplayObject* targetSpace) const {
    const player::DisplayObject* space = nullptr;
    if (auto* a = dynamic_cast<const DisplayAdapter*>(targetSpace)) space = &a->object();
    player::Bounds b = obj_.boundsIn(space);
    if (!b.valid) return {kEmptyBounds, kEmptyBounds, kEmptyBounds, kEmptyBounds};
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
    return obj_.hitTest({x * 20, y * 20}, shapeFlag);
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

} // namespace yx::avm1::bridge
