#include "engine/player/Button.h"

#include <map>

#include "engine/player/HitTest.h"
#include "engine/player/Runtime.h"

namespace yx::player {

namespace {

bool inState(const format::ButtonRecord& r, ButtonState s) {
    switch (s) {
    case ButtonState::Up: return r.stateUp;
    case ButtonState::Over: return r.stateOver;
    case ButtonState::Down: return r.stateDown;
    }
    return false;
}

// Whether a character drawn with `m` (its space -> stage twips) covers the stage point.
// Sprites count with what their first frame places.
bool characterCovers(const Library& lib, const Character& c, const Matrix& m, Point2 p, int depth) {
    bool ok = false;
    Point2 local = m.inverted(&ok).apply(p);
    if (!ok || depth > 8) return false;
    if (auto* s = c.as<format::DefineShape>()) return shapeContains(*s, local);
    if (auto* t = c.as<format::DefineText>()) return toBounds(t->bounds).contains(local.x, local.y);
    if (auto* ms = c.as<format::DefineMorphShape>())
        return toBounds(ms->startBounds).contains(local.x, local.y);
    if (auto* e = c.as<format::DefineEditText>()) return toBounds(e->bounds).contains(local.x, local.y);
    if (auto* sp = c.as<SpriteDef>()) {
        if (!sp->timeline) return false;
        for (const auto& cmd : sp->timeline->commands(1)) {
            auto* place = std::get_if<format::PlaceObject>(&cmd);
            if (!place || !place->characterId) continue;
            const Character* child = lib.get(*place->characterId);
            Matrix cm = place->matrix ? Matrix(*place->matrix) : Matrix();
            if (child && characterCovers(lib, *child, m * cm, p, depth + 1)) return true;
        }
    }
    return false;
}

} // namespace

Button::Button(Runtime& rt, const Character* character)
    : DisplayObject(rt, DisplayType::Button, character) {}

Button::~Button() = default;

const ButtonDef& Button::def() const { return *character()->as<ButtonDef>(); }

bool Button::trackAsMenu() const { return def().button.trackAsMenu; }

void Button::setState(ButtonState state) {
    if (built_ && state == state_) return;
    built_ = true;
    state_ = state;
    changed();
    Runtime& rt = runtime();
    const ButtonDef& d = def();
    std::map<int, const format::ButtonRecord*> wanted;
    for (const auto& r : d.button.records)
        if (inState(r, state)) wanted.emplace(r.depth, &r);

    for (auto it = children_.begin(); it != children_.end();) {
        auto w = wanted.find(it->first);
        if (w == wanted.end() || w->second->characterId != it->second->characterId()) {
            rt.retire(std::move(it->second));
            it = children_.erase(it);
        } else {
            ++it;
        }
    }
    if (nesting() + 1 >= kMaxNesting) {
        rt.log("button " + std::to_string(characterId()) + " nests too deep; its state is empty");
        return;
    }
    for (const auto& [depth, rec] : wanted) {
        if (children_.count(depth)) continue;
        const Character* c = library().get(rec->characterId);
        if (!c) continue;
        auto obj = rt.instantiate(*c);
        if (!obj) continue;
        obj->setMatrix(Matrix(rec->matrix));
        if (d.button.version >= 2) obj->setColorTransform(ColorTransform(rec->colorTransform));
        else if (d.colorTransform) obj->setColorTransform(ColorTransform(*d.colorTransform));
        obj->setBlendMode(rec->blendMode);
        obj->setFilters(rec->filters);
        obj->parent_ = this;
        obj->depth_ = depth;
        obj->setMovie(movieRef());
        DisplayObject* raw = obj.get();
        children_[depth] = std::move(obj);
        rt.objectPlaced(*raw);
    }
}

bool Button::hitArea(Point2 stageTwips) const {
    Matrix m = concatenatedMatrix();
    const Library& lib = library();
    for (const auto& r : def().button.records) {
        if (!r.stateHitTest) continue;
        const Character* c = lib.get(r.characterId);
        if (c && characterCovers(lib, *c, m * Matrix(r.matrix), stageTwips, 0)) return true;
    }
    return false;
}

Bounds Button::localBounds() const {
    Bounds b;
    for (const auto& [depth, child] : children_) b.add(child->matrix().apply(child->localBounds()));
    return b;
}

bool Button::hitTest(Point2 stageTwips, bool shapeFlag) const {
    if (!shapeFlag) return DisplayObject::hitTest(stageTwips, false);
    for (const auto& [depth, child] : children_)
        if (child->hitTest(stageTwips, true)) return true;
    return false;
}

} // namespace yx::player
