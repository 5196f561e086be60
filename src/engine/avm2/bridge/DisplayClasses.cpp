// flash.display classes over the player's display objects: DisplayObject, InteractiveObject,
// DisplayObjectContainer, Sprite, MovieClip, Shape and the kinds the timeline places.
#include <cmath>

#include "engine/avm2/bridge/DisplayNode.h"
#include "engine/avm2/builtins/Builtins.h"
#include "engine/player/MovieClip.h"
#include "engine/player/Player.h"
#include "engine/player/Runtime.h"

namespace yx::avm2::bridge {

namespace {

using Args = std::span<const Value>;

Object* allocNode(Vm& vm, ClassObject* cls) {
    auto* n = vm.heap.make<DisplayNode>(cls->instanceTraits, cls->prototype);
    n->owner = static_cast<Host*>(vm.host);
    if (n->owner) n->owner->nodes.insert(n);
    return n;
}

DisplayNode* node(Vm& vm, const Value& v) {
    DisplayNode* n = asNode(v);
    if (!n) vm.throwTypeError(1034, {vm.describeForError(v), "flash.display.DisplayObject"});
    return n;
}

// The player object; a node constructed by script before its native constructor ran gets
// one now.
player::DisplayObject* obj(Vm& vm, const Value& v) {
    DisplayNode* n = node(vm, v);
    if (!n->obj && n->owner && n->owner->player.root() && !n->isStage) n->owner->makeBacking(*n);
    return n->obj;
}

player::MovieClip* clip(Vm& vm, const Value& v) {
    player::DisplayObject* o = obj(vm, v);
    return o ? o->asMovieClip() : nullptr;
}

Value wrap(Vm& vm, player::DisplayObject* o) {
    if (!o) return Value::null();
    return Value::object(host(vm).nodeFor(*o));
}

Value ctor(Vm& vm, Value self, Args) {
    DisplayNode* n = asNode(self);
    if (n && !n->obj && n->owner && n->owner->player.root() && !n->isStage) n->owner->makeBacking(*n);
    return Value();
}

Value num(double d) { return Value::number(d); }
double argNum(Vm& vm, Args a, size_t i) { return vm.toNumber(arg(a, i)); }

// ---- DisplayObject ----
#define GETSET(NAME, GET, SET)                                                          \
    Value get_##NAME(Vm& vm, Value s, Args) {                                          \
        player::DisplayObject* o = obj(vm, s);                                          \
        return o ? GET : Value::number(0);                                              \
    }                                                                                   \
    Value set_##NAME(Vm& vm, Value s, Args a) {                                        \
        player::DisplayObject* o = obj(vm, s);                                          \
        double v = argNum(vm, a, 0);                                                    \
        if (o && std::isfinite(v)) SET;                                                 \
        return Value();                                                                 \
    }
GETSET(x, num(o->x()), o->setX(v))
GETSET(y, num(o->y()), o->setY(v))
GETSET(scaleX, num(o->xScale() / 100.0), o->setXScale(v * 100.0))
GETSET(scaleY, num(o->yScale() / 100.0), o->setYScale(v * 100.0))
GETSET(rotation, num(o->rotation()), o->setRotation(v))
GETSET(alpha, num(o->alpha() / 100.0), o->setAlpha(v * 100.0))
GETSET(width, num(o->width()), o->setWidth(v))
GETSET(height, num(o->height()), o->setHeight(v))
#undef GETSET

Value getVisible(Vm& vm, Value s, Args) {
    player::DisplayObject* o = obj(vm, s);
    return Value::boolean(o ? o->visible() : true);
}
Value setVisible(Vm& vm, Value s, Args a) {
    if (player::DisplayObject* o = obj(vm, s)) o->setVisible(vm.toBoolean(arg(a, 0)));
    return Value();
}
Value getName(Vm& vm, Value s, Args) {
    player::DisplayObject* o = obj(vm, s);
    return o ? vm.strValue(o->name()) : Value::null();
}
Value setName(Vm& vm, Value s, Args a) {
    player::DisplayObject* o = obj(vm, s);
    if (!o) return Value();
    // Names the timeline gave are fixed.
    if (o->placedByTimeline()) vm.throwError(vm.classes.error, 2078);
    o->setName(vm.toUtf8(arg(a, 0)));
    return Value();
}
Value getParent(Vm& vm, Value s, Args) {
    player::DisplayObject* o = obj(vm, s);
    if (!o) return Value::null();
    if (o->parent()) return wrap(vm, o->parent());
    if (o == host(vm).player.root()) return host(vm).stageObject;
    return Value::null();
}
bool onStage(Vm& vm, player::DisplayObject* o) {
    while (o && o->parent()) o = o->parent();
    return o && o == host(vm).player.root();
}
Value getStage(Vm& vm, Value s, Args) {
    player::DisplayObject* o = obj(vm, s);
    return onStage(vm, o) ? host(vm).stageObject : Value::null();
}
Value getRoot(Vm& vm, Value s, Args) {
    player::DisplayObject* o = obj(vm, s);
    if (!o) return Value::null();
    if (!onStage(vm, o)) {
        // Off the list: the topmost container, when this object has a parent.
        if (!o->parent()) return Value::null();
        while (o->parent()) o = o->parent();
        return wrap(vm, o);
    }
    return wrap(vm, host(vm).player.root());
}
Value getMouseX(Vm& vm, Value s, Args) {
    player::DisplayObject* o = obj(vm, s);
    (void)o;
    return num(0);
}
Value hitTestPoint(Vm& vm, Value s, Args a) {
    player::DisplayObject* o = obj(vm, s);
    if (!o) return Value::boolean(false);
    player::Point2 p{argNum(vm, a, 0) * 20.0, argNum(vm, a, 1) * 20.0};
    return Value::boolean(o->hitTest(p, vm.toBoolean(arg(a, 2))));
}
Value hitTestObject(Vm& vm, Value s, Args a) {
    player::DisplayObject* o = obj(vm, s);
    player::DisplayObject* other = obj(vm, arg(a, 0));
    if (!o || !other) return Value::boolean(false);
    player::Bounds b1 = o->boundsIn(nullptr), b2 = other->boundsIn(nullptr);
    return Value::boolean(b1.valid && b2.valid && b1.xMin <= b2.xMax && b2.xMin <= b1.xMax &&
                          b1.yMin <= b2.yMax && b2.yMin <= b1.yMax);
}

// ---- DisplayObjectContainer ----
std::vector<player::DisplayObject*> kids(player::MovieClip* c) {
    return c ? c->children() : std::vector<player::DisplayObject*>{};
}

player::MovieClip* container(Vm& vm, const Value& s) {
    player::MovieClip* c = clip(vm, s);
    return c;
}

Value numChildren(Vm& vm, Value s, Args) { return Value::integer(int(kids(container(vm, s)).size())); }

Value getChildAt(Vm& vm, Value s, Args a) {
    auto list = kids(container(vm, s));
    int i = vm.toInt32(arg(a, 0));
    if (i < 0 || i >= int(list.size())) vm.throwRangeError(2006);
    return wrap(vm, list[i]);
}

Value getChildByName(Vm& vm, Value s, Args a) {
    std::string name = vm.toUtf8(arg(a, 0));
    for (player::DisplayObject* k : kids(container(vm, s)))
        if (k->name() == name) return wrap(vm, k);
    return Value::null();
}

int indexOf(player::MovieClip* c, player::DisplayObject* o) {
    auto list = kids(c);
    auto it = std::find(list.begin(), list.end(), o);
    return it == list.end() ? -1 : int(it - list.begin());
}

Value getChildIndex(Vm& vm, Value s, Args a) {
    player::MovieClip* c = container(vm, s);
    int i = indexOf(c, obj(vm, arg(a, 0)));
    if (i < 0) vm.throwArgumentError(2025);
    return Value::integer(i);
}

Value contains(Vm& vm, Value s, Args a) {
    player::DisplayObject* me = obj(vm, s);
    for (player::DisplayObject* o = obj(vm, arg(a, 0)); o; o = o->parent())
        if (o == me) return Value::boolean(true);
    return Value::boolean(false);
}

// Moves `child` (already in `c`) to `index` by swapping it down or up one place at a time,
// so the other children keep their order and their depths.
void moveToIndex(player::MovieClip* c, player::DisplayObject* child, int index) {
    for (;;) {
        auto list = kids(c);
        int at = indexOf(c, child);
        if (at == index || at < 0) return;
        player::DisplayObject* next = list[at + (index > at ? 1 : -1)];
        c->swapChildDepth(*child, next->depth());
    }
}

void dispatchTree(Vm& vm, player::DisplayObject& o, std::string_view type) {
    host(vm).dispatchSimple(*host(vm).nodeFor(o), type, false);
    if (auto* c = o.asMovieClip())
        for (player::DisplayObject* k : c->children()) dispatchTree(vm, *k, type);
}

Value addChildAt(Vm& vm, Value s, Value childV, int index, bool atEnd) {
    if (childV.isNullish()) vm.throwTypeError(2007, {"child"});
    DisplayNode* me = node(vm, s);
    DisplayNode* child = node(vm, childV);
    player::MovieClip* c = container(vm, s);
    player::DisplayObject* co = obj(vm, childV);
    if (!c || !co) return childV;
    if (child == me) vm.throwArgumentError(2024);
    for (player::DisplayObject* p = c; p; p = p->parent())
        if (p == co) vm.throwArgumentError(2150);
    int count = int(kids(c).size()) - (co->parent() == c ? 1 : 0);
    if (atEnd) index = count;
    if (index < 0 || index > count) vm.throwRangeError(2006);
    if (co->parent() == c) {
        moveToIndex(c, co, index);
        return childV;
    }
    if (co->parent()) {
        DisplayNode* oldParent = host(vm).nodeFor(*co->parent());
        (void)oldParent;
        host(vm).dispatchSimple(*child, "removed", true);
        if (onStage(vm, co)) dispatchTree(vm, *co, "removedFromStage");
        if (auto* pc = co->parent() ? co->parent()->asMovieClip() : nullptr) child->owned = pc->takeChild(*co);
    }
    if (!child->owned) return childV;
    auto list = kids(c);
    int depth = list.empty() ? 1 : list.back()->depth() + 1;
    if (!c->adoptChild(child->owned, depth)) return childV;
    moveToIndex(c, co, index);
    host(vm).dispatchSimple(*child, "added", true);
    if (onStage(vm, co)) dispatchTree(vm, *co, "addedToStage");
    return childV;
}

Value addChild(Vm& vm, Value s, Args a) { return addChildAt(vm, s, arg(a, 0), 0, true); }
Value addChildAtFn(Vm& vm, Value s, Args a) { return addChildAt(vm, s, arg(a, 0), vm.toInt32(arg(a, 1)), false); }

Value removeChild(Vm& vm, Value s, Args a) {
    Value childV = arg(a, 0);
    if (childV.isNullish()) vm.throwTypeError(2007, {"child"});
    player::MovieClip* c = container(vm, s);
    DisplayNode* child = node(vm, childV);
    player::DisplayObject* co = obj(vm, childV);
    if (!c || !co || co->parent() != c) vm.throwArgumentError(2025);
    host(vm).dispatchSimple(*child, "removed", true);
    if (onStage(vm, co)) dispatchTree(vm, *co, "removedFromStage");
    if (co->parent() == c) child->owned = c->takeChild(*co);
    return childV;
}

Value removeChildAt(Vm& vm, Value s, Args a) {
    auto list = kids(container(vm, s));
    int i = vm.toInt32(arg(a, 0));
    if (i < 0 || i >= int(list.size())) vm.throwRangeError(2006);
    Value child = wrap(vm, list[i]);
    return removeChild(vm, s, std::span<const Value>(&child, 1));
}

Value removeChildren(Vm& vm, Value s, Args a) {
    auto list = kids(container(vm, s));
    int from = a.size() > 0 ? vm.toInt32(a[0]) : 0;
    int to = a.size() > 1 ? vm.toInt32(a[1]) : 0x7fffffff;
    if (to == 0x7fffffff) to = int(list.size()) - 1;
    if (list.empty() && from == 0 && to < 0) return Value();
    if (from < 0 || to >= int(list.size()) || from > to) vm.throwRangeError(2006);
    for (int i = from; i <= to; ++i) {
        Value child = wrap(vm, list[i]);
        removeChild(vm, s, std::span<const Value>(&child, 1));
    }
    return Value();
}

Value setChildIndex(Vm& vm, Value s, Args a) {
    player::MovieClip* c = container(vm, s);
    player::DisplayObject* co = obj(vm, arg(a, 0));
    int index = vm.toInt32(arg(a, 1));
    if (indexOf(c, co) < 0) vm.throwArgumentError(2025);
    if (index < 0 || index >= int(kids(c).size())) vm.throwRangeError(2006);
    moveToIndex(c, co, index);
    return Value();
}

Value swapChildrenAt(Vm& vm, Value s, Args a) {
    player::MovieClip* c = container(vm, s);
    auto list = kids(c);
    int i = vm.toInt32(arg(a, 0)), j = vm.toInt32(arg(a, 1));
    if (i < 0 || j < 0 || i >= int(list.size()) || j >= int(list.size())) vm.throwRangeError(2006);
    if (i != j) c->swapChildDepth(*list[i], list[j]->depth());
    return Value();
}

Value swapChildren(Vm& vm, Value s, Args a) {
    player::MovieClip* c = container(vm, s);
    int i = indexOf(c, obj(vm, arg(a, 0))), j = indexOf(c, obj(vm, arg(a, 1)));
    if (i < 0 || j < 0) vm.throwArgumentError(2025);
    Value idx[2] = {Value::integer(i), Value::integer(j)};
    return swapChildrenAt(vm, s, idx);
}

Value getGraphics(Vm& vm, Value s, Args) {
    DisplayNode* n = node(vm, s);
    obj(vm, s);
    return graphicsOf(vm, *n);
}

Value trueFn(Vm&, Value, Args) { return Value::boolean(true); }
Value falseFn(Vm&, Value, Args) { return Value::boolean(false); }
Value nothing(Vm&, Value, Args) { return Value(); }

// ---- MovieClip ----
Value currentFrame(Vm& vm, Value s, Args) {
    player::MovieClip* c = clip(vm, s);
    return Value::integer(c ? std::max(1, c->currentFrame()) : 1);
}
Value totalFrames(Vm& vm, Value s, Args) {
    player::MovieClip* c = clip(vm, s);
    return Value::integer(c ? std::max(1, c->totalFrames()) : 1);
}
Value framesLoaded(Vm& vm, Value s, Args) {
    player::MovieClip* c = clip(vm, s);
    return Value::integer(c ? std::max(1, c->framesLoaded()) : 1);
}
Value isPlaying(Vm& vm, Value s, Args) {
    player::MovieClip* c = clip(vm, s);
    return Value::boolean(c && c->isPlaying());
}
Value labelAt(Vm& vm, player::MovieClip* c, bool exact) {
    if (!c || !c->timeline()) return Value::null();
    const std::string* best = nullptr;
    int bestFrame = 0;
    for (const auto& [name, frame] : c->timeline()->labels())
        if (exact ? frame == c->currentFrame() : (frame <= c->currentFrame() && frame >= bestFrame)) {
            if (exact && best) continue;
            best = &name;
            bestFrame = frame;
        }
    return best ? vm.strValue(*best) : Value::null();
}
Value currentLabel(Vm& vm, Value s, Args) { return labelAt(vm, clip(vm, s), false); }
Value currentFrameLabel(Vm& vm, Value s, Args) { return labelAt(vm, clip(vm, s), true); }

Value play(Vm& vm, Value s, Args) {
    if (player::MovieClip* c = clip(vm, s)) c->play();
    return Value();
}
Value stop(Vm& vm, Value s, Args) {
    if (player::MovieClip* c = clip(vm, s)) c->stop();
    return Value();
}

// After a goto the new frame's objects are constructed and its script runs at once.
void afterGoto(Vm& vm, player::MovieClip& c) {
    host(vm).constructPending();
    host(vm).runFrameScript(c);
}

Value gotoFrame(Vm& vm, Value s, Args a, bool andPlay) {
    player::MovieClip* c = clip(vm, s);
    if (!c) return Value();
    Value f = arg(a, 0);
    int frame = 0;
    if (f.isString()) {
        std::string label = vm.toUtf8(f);
        frame = c->timeline() ? c->timeline()->frameForLabel(label, true) : 0;
        if (frame == 0) {
            double n = vm.toNumber(f);
            if (!std::isfinite(n)) vm.throwArgumentError(2109, {label, "null"});
            frame = int(n);
        }
    } else {
        frame = vm.toInt32(f);
    }
    c->gotoFrame(std::max(1, frame), andPlay);
    if (!andPlay) c->stop();
    else c->play();
    afterGoto(vm, *c);
    return Value();
}
Value gotoAndStop(Vm& vm, Value s, Args a) { return gotoFrame(vm, s, a, false); }
Value gotoAndPlay(Vm& vm, Value s, Args a) { return gotoFrame(vm, s, a, true); }
Value nextFrame(Vm& vm, Value s, Args) {
    if (player::MovieClip* c = clip(vm, s)) {
        c->nextFrame();
        afterGoto(vm, *c);
    }
    return Value();
}
Value prevFrame(Vm& vm, Value s, Args) {
    if (player::MovieClip* c = clip(vm, s)) {
        c->prevFrame();
        afterGoto(vm, *c);
    }
    return Value();
}

// addFrameScript(frame, fn, frame, fn, ...): null removes a frame's script.
Value addFrameScript(Vm& vm, Value s, Args a) {
    DisplayNode* n = node(vm, s);
    for (size_t i = 0; i + 1 < a.size(); i += 2) {
        int frame = vm.toInt32(a[i]);
        if (a[i + 1].isObject()) n->frameScripts[frame] = a[i + 1];
        else n->frameScripts.erase(frame);
    }
    return Value();
}

// ---- Stage ----
Value stageWidth(Vm& vm, Value, Args) { return Value::integer(host(vm).player.stage().widthTwips / 20); }
Value stageHeight(Vm& vm, Value, Args) { return Value::integer(host(vm).player.stage().heightTwips / 20); }
Value frameRate(Vm& vm, Value, Args) { return num(host(vm).player.stage().frameRate); }
Value scaleMode(Vm& vm, Value, Args) { return vm.strValue("showAll"); }
Value align(Vm& vm, Value, Args) { return vm.strValue(""); }
Value quality(Vm& vm, Value, Args) { return vm.strValue("HIGH"); }
Value displayState(Vm& vm, Value, Args) { return vm.strValue("normal"); }
Value nullFn(Vm&, Value, Args) { return Value::null(); }

ClassObject* define(Vm& vm, std::string_view name, ClassObject* base) {
    ClassObject* c = vm.defineClass("flash.display", name, base, &ctor, base ? nullptr : &allocNode);
    c->isSealed = true;
    return c;
}

} // namespace

void installDisplayClasses(Vm& vm, Host& h) {
    ClassObject* dispatcher = vm.findClass(u"flash.events.EventDispatcher");
    ClassObject* d = vm.defineClass("flash.display", "DisplayObject", dispatcher, &ctor, &allocNode);
    d->isSealed = true;
    vm.instanceAccessor(d, "x", &get_x, &set_x);
    vm.instanceAccessor(d, "y", &get_y, &set_y);
    vm.instanceAccessor(d, "scaleX", &get_scaleX, &set_scaleX);
    vm.instanceAccessor(d, "scaleY", &get_scaleY, &set_scaleY);
    vm.instanceAccessor(d, "rotation", &get_rotation, &set_rotation);
    vm.instanceAccessor(d, "alpha", &get_alpha, &set_alpha);
    vm.instanceAccessor(d, "width", &get_width, &set_width);
    vm.instanceAccessor(d, "height", &get_height, &set_height);
    vm.instanceAccessor(d, "visible", &getVisible, &setVisible);
    vm.instanceAccessor(d, "name", &getName, &setName);
    vm.instanceAccessor(d, "parent", &getParent, nullptr);
    vm.instanceAccessor(d, "stage", &getStage, nullptr);
    vm.instanceAccessor(d, "root", &getRoot, nullptr);
    vm.instanceAccessor(d, "mouseX", &getMouseX, nullptr);
    vm.instanceAccessor(d, "mouseY", &getMouseX, nullptr);
    vm.instanceMethod(d, "hitTestPoint", &hitTestPoint, 2);
    vm.instanceMethod(d, "hitTestObject", &hitTestObject, 1);
    h.classes.displayObject = d;

    ClassObject* i = define(vm, "InteractiveObject", d);
    vm.instanceAccessor(i, "mouseEnabled", &trueFn, &nothing);
    vm.instanceAccessor(i, "doubleClickEnabled", &falseFn, &nothing);
    vm.instanceAccessor(i, "tabEnabled", &falseFn, &nothing);
    h.classes.interactive = i;

    ClassObject* c = define(vm, "DisplayObjectContainer", i);
    vm.instanceAccessor(c, "numChildren", &numChildren, nullptr);
    vm.instanceAccessor(c, "mouseChildren", &trueFn, &nothing);
    vm.instanceAccessor(c, "tabChildren", &trueFn, &nothing);
    vm.instanceMethod(c, "addChild", &addChild, 1);
    vm.instanceMethod(c, "addChildAt", &addChildAtFn, 2);
    vm.instanceMethod(c, "removeChild", &removeChild, 1);
    vm.instanceMethod(c, "removeChildAt", &removeChildAt, 1);
    vm.instanceMethod(c, "removeChildren", &removeChildren, 0);
    vm.instanceMethod(c, "getChildAt", &getChildAt, 1);
    vm.instanceMethod(c, "getChildByName", &getChildByName, 1);
    vm.instanceMethod(c, "getChildIndex", &getChildIndex, 1);
    vm.instanceMethod(c, "setChildIndex", &setChildIndex, 2);
    vm.instanceMethod(c, "swapChildren", &swapChildren, 2);
    vm.instanceMethod(c, "swapChildrenAt", &swapChildrenAt, 2);
    vm.instanceMethod(c, "contains", &contains, 1);
    h.classes.container = c;

    ClassObject* st = define(vm, "Stage", c);
    vm.instanceAccessor(st, "stageWidth", &stageWidth, &nothing);
    vm.instanceAccessor(st, "stageHeight", &stageHeight, &nothing);
    vm.instanceAccessor(st, "frameRate", &frameRate, &nothing);
    vm.instanceAccessor(st, "scaleMode", &scaleMode, &nothing);
    vm.instanceAccessor(st, "align", &align, &nothing);
    vm.instanceAccessor(st, "quality", &quality, &nothing);
    vm.instanceAccessor(st, "displayState", &displayState, &nothing);
    vm.instanceAccessor(st, "focus", &nullFn, &nothing);
    h.classes.stage = st;

    ClassObject* sp = define(vm, "Sprite", c);
    vm.instanceAccessor(sp, "buttonMode", &falseFn, &nothing);
    vm.instanceAccessor(sp, "graphics", &getGraphics, nullptr);
    vm.instanceAccessor(sp, "useHandCursor", &trueFn, &nothing);
    h.classes.sprite = sp;

    ClassObject* mc = vm.defineClass("flash.display", "MovieClip", sp, &ctor);
    vm.instanceAccessor(mc, "currentFrame", &currentFrame, nullptr);
    vm.instanceAccessor(mc, "totalFrames", &totalFrames, nullptr);
    vm.instanceAccessor(mc, "framesLoaded", &framesLoaded, nullptr);
    vm.instanceAccessor(mc, "currentLabel", &currentLabel, nullptr);
    vm.instanceAccessor(mc, "currentFrameLabel", &currentFrameLabel, nullptr);
    vm.instanceAccessor(mc, "isPlaying", &isPlaying, nullptr);
    vm.instanceMethod(mc, "play", &play, 0);
    vm.instanceMethod(mc, "stop", &stop, 0);
    vm.instanceMethod(mc, "gotoAndStop", &gotoAndStop, 1);
    vm.instanceMethod(mc, "gotoAndPlay", &gotoAndPlay, 1);
    vm.instanceMethod(mc, "nextFrame", &nextFrame, 0);
    vm.instanceMethod(mc, "prevFrame", &prevFrame, 0);
    vm.instanceMethod(mc, "addFrameScript", &addFrameScript, 2);
    h.classes.movieClip = mc;

    h.classes.shape = define(vm, "Shape", d);
    vm.instanceAccessor(h.classes.shape, "graphics", &getGraphics, nullptr);
    installGraphicsClass(vm, h);
    h.classes.morphShape = define(vm, "MorphShape", d);
    h.classes.staticText = vm.defineClass("flash.text", "StaticText", d, &ctor);
    h.classes.staticText->isSealed = true;
    h.classes.bitmap = define(vm, "Bitmap", d);
    h.classes.simpleButton = define(vm, "SimpleButton", i);
    h.classes.textField = vm.defineClass("flash.text", "TextField", i, &ctor);
    h.classes.video = vm.defineClass("flash.media", "Video", d, &ctor);
    h.classes.video->isSealed = true;
    h.stageObject = Value::object(vm.allocInstance(st));
    if (auto* n = asNode(h.stageObject)) {
        n->owner = &h;
        n->isStage = true;
    }
}

} // namespace yx::avm2::bridge
