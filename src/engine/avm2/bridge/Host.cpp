// The engine's side of ActionScript 3 display objects: which class a placed object gets,
// constructing timeline objects, frame scripts and broadcast events.
#include <algorithm>

#include "engine/avm2/bridge/DisplayNode.h"
#include "engine/player/Button.h"
#include "engine/player/MovieClip.h"
#include "engine/player/Player.h"
#include "engine/player/Runtime.h"

namespace yx::avm2::bridge {

Host& host(Vm& vm) { return *static_cast<Host*>(vm.host); }

player::Runtime& Host::runtime() { return player.root()->runtime(); }

namespace {

std::u16string dotted(std::u16string name) {
    for (size_t at; (at = name.find(u"::")) != std::u16string::npos;) name.replace(at, 2, u".");
    return name;
}

template <class F> void forEachChild(player::DisplayObject& obj, F&& f) {
    if (auto* clip = obj.asMovieClip()) {
        for (const auto& [depth, child] : clip->childMap()) f(*child);
    } else if (auto* button = obj.asButton()) {
        for (const auto& [depth, child] : button->stateChildren()) f(*child);
    }
}

} // namespace

ClassObject* Host::classFor(const player::DisplayObject& obj) {
    std::optional<uint16_t> id;
    if (&obj == player.root()) id = 0;
    else if (obj.character() && !obj.movie()) id = obj.characterId();
    if (id) {
        auto it = symbolClasses.find(*id);
        if (it != symbolClasses.end())
            if (ClassObject* c = vm.findClass(it->second); c && c->isSubclassOf(classes.displayObject)) return c;
    }
    switch (obj.type()) {
    case player::DisplayType::MovieClip: return classes.movieClip;
    case player::DisplayType::Shape: return classes.shape;
    case player::DisplayType::MorphShape: return classes.morphShape;
    case player::DisplayType::StaticText: return classes.staticText;
    case player::DisplayType::EditText: return classes.textField;
    case player::DisplayType::Button: return classes.simpleButton;
    case player::DisplayType::Bitmap: return classes.bitmap;
    case player::DisplayType::Video: return classes.video;
    }
    return classes.displayObject;
}

DisplayNode* Host::nodeFor(player::DisplayObject& obj) {
    if (DisplayNode* n = nodeOf(&obj)) return n;
    auto* node = dynamic_cast<DisplayNode*>(vm.allocInstance(classFor(obj)));
    if (!node) node = dynamic_cast<DisplayNode*>(vm.allocInstance(classes.movieClip));
    node->owner = this;
    node->obj = &obj;
    auto link = std::make_unique<NodeLink>();
    link->node = node;
    obj.setScriptData(std::move(link));
    return node;
}

void Host::construct(player::DisplayObject& obj) {
    if (!pendingSet.erase(&obj)) return;
    DisplayNode* node = nodeFor(obj);
    // Constructors may change the display list (a goto); go by a copy and skip what left.
    std::vector<player::DisplayObject*> kids;
    forEachChild(obj, [&](player::DisplayObject& c) { kids.push_back(&c); });
    for (player::DisplayObject* child : kids) {
        if (child->parent() != &obj || !pendingSet.count(child)) continue;
        construct(*child);
        setNamedChild(*node, *child);
    }
    vm.guarded([&] { vm.initInstance(node->cls, node, {}); });
}

void Host::setNamedChild(DisplayNode& parent, player::DisplayObject& child) {
    DisplayNode* c = nodeOf(&child);
    if (!c || child.name().empty()) return;
    // Only names the class declares: the player names unnamed objects too ("instance1").
    Name name = Name::qname(vm.publicNs, vm.str(child.name()));
    if (vm.lookup(&parent, name, false).where == Lookup::Trait)
        vm.guarded([&] { vm.setProperty(Value::object(&parent), name, Value::object(c)); });
}

void Host::constructPending() {
    for (size_t i = 0; i < pending.size(); ++i) {
        player::DisplayObject* obj = pending[i];
        if (!pendingSet.count(obj)) continue;
        construct(*obj);
        // Placed on a later frame: the parent is constructed already.
        if (DisplayNode* p = obj->parent() ? nodeOf(obj->parent()) : nullptr) setNamedChild(*p, *obj);
    }
    pending.clear();
    pendingSet.clear();
}

void Host::runFrameScript(player::MovieClip& clip) {
    DisplayNode* node = nodeOf(&clip);
    if (!node) return;
    int frame = clip.currentFrame();
    if (frame == node->scriptFrame) return;
    node->scriptFrame = frame;
    auto it = node->frameScripts.find(frame - 1);
    if (it == node->frameScripts.end()) return;
    Value fn = it->second;
    vm.guarded([&] { vm.call(fn, Value::object(node), {}); });
}

void Host::runFrameScripts(player::DisplayObject& from) {
    if (auto* clip = from.asMovieClip()) runFrameScript(*clip);
    std::vector<player::DisplayObject*> kids;
    forEachChild(from, [&](player::DisplayObject& c) { kids.push_back(&c); });
    for (player::DisplayObject* k : kids)
        if (k->parent() == &from) runFrameScripts(*k);
}

void Host::broadcast(std::u16string_view type) {
    auto it = broadcasts.find(std::u16string(type));
    if (it == broadcasts.end()) return;
    std::u16string key(type);
    std::erase_if(it->second, [&](DispatcherObject* d) { return !d->hasListener(key); });
    std::vector<DispatcherObject*> targets = it->second;
    std::string name = toUtf8(type);
    for (DispatcherObject* d : targets) {
        if (!d->hasListener(key)) continue;
        EventObject* e = makeEvent(vm, name, false, false);
        if (e) vm.guarded([&] { dispatchAtTarget(vm, d, e); });
    }
}

void Host::makeBacking(DisplayNode& node) {
    if (node.obj) return;
    player::Runtime& rt = runtime();
    const player::Character* character = nullptr;
    for (ClassObject* c = node.cls; c && !character; c = c->base) {
        std::u16string name = dotted(c->qualifiedName());
        for (const auto& [id, cls] : symbolClasses)
            if (id != 0 && cls == name) character = rt.library().get(id);
    }
    std::unique_ptr<player::DisplayObject> obj;
    if (character) obj = rt.instantiate(*character);
    if (!obj) obj = std::make_unique<player::MovieClip>(rt, nullptr, nullptr);
    node.owner = this;
    node.obj = obj.get();
    auto link = std::make_unique<NodeLink>();
    link->node = &node;
    obj->setScriptData(std::move(link));
    node.owned = std::move(obj);
    if (character) {
        // Its first frame's children are built (and constructed) before the constructor body.
        rt.objectPlaced(*node.obj);
        std::vector<player::DisplayObject*> kids;
        forEachChild(*node.obj, [&](player::DisplayObject& c) { kids.push_back(&c); });
        for (player::DisplayObject* k : kids) {
            if (k->parent() != node.obj || !pendingSet.count(k)) continue;
            construct(*k);
            setNamedChild(node, *k);
        }
    }
}

void Host::dispatchSimple(DisplayNode& node, std::string_view type, bool bubbles) {
    std::u16string key = fromUtf8(type);
    bool any = false;
    for (DispatcherObject* d = &node; d && !any; d = d->eventParent()) any = d->hasListener(key);
    if (!any) return;
    if (EventObject* e = makeEvent(vm, type, bubbles, false)) dispatchEvent(vm, &node, e);
}

void Host::detachAll() {
    std::vector<std::unique_ptr<player::DisplayObject>> owned;
    for (DisplayNode* n : nodes) {
        if (n->obj)
            if (auto* link = dynamic_cast<NodeLink*>(n->obj->scriptData())) link->node = nullptr;
        n->obj = nullptr;
        n->owner = nullptr;
        if (n->owned) owned.push_back(std::move(n->owned));
    }
    nodes.clear();
    owned.clear();
}

void Host::markAll(Heap& heap) {
    heap.mark(stageObject);
    if (player.root())
        if (DisplayNode* n = nodeOf(player.root())) heap.mark(n);
    for (auto& [type, list] : broadcasts)
        for (DispatcherObject* d : list) heap.mark(d);
    for (DispatcherObject* t : timers) heap.mark(t);
    for (const Callback& c : callbacks) {
        heap.mark(c.fn);
        for (const Value& v : c.args) heap.mark(v);
    }
}

} // namespace yx::avm2::bridge
