#include "engine/avm2/bridge/DisplayNode.h"

#include "engine/player/Button.h"
#include "engine/player/MovieClip.h"
#include "engine/player/Player.h"
#include "engine/player/Runtime.h"

namespace yx::avm2::bridge {

namespace {

template <class F> void forEachChild(player::DisplayObject& obj, F&& f) {
    if (auto* clip = obj.asMovieClip()) {
        for (const auto& [depth, child] : clip->childMap()) f(*child);
    } else if (auto* button = obj.asButton()) {
        for (const auto& [depth, child] : button->stateChildren()) f(*child);
    }
}

// Nodes below `obj`, looking through objects that have none.
void markBelow(Heap& heap, player::DisplayObject& obj) {
    forEachChild(obj, [&](player::DisplayObject& child) {
        if (DisplayNode* n = nodeOf(&child)) heap.mark(n);
        else markBelow(heap, child);
    });
}

} // namespace

DisplayNode::~DisplayNode() {
    if (owner) owner->nodes.erase(this);
    if (obj)
        if (auto* link = dynamic_cast<NodeLink*>(obj->scriptData())) link->node = nullptr;
    obj = nullptr;
    owned.reset();
}

void DisplayNode::trace(Heap& heap) {
    DispatcherObject::trace(heap);
    for (auto& [frame, fn] : frameScripts) heap.mark(fn);
    heap.mark(graphics);
    if (!obj) return;
    markBelow(heap, *obj);
    // A child kept by script keeps its parents (and so the object owning the tree).
    for (player::DisplayObject* p = obj->parent(); p; p = p->parent())
        if (DisplayNode* n = nodeOf(p)) {
            heap.mark(n);
            break;
        }
}

DispatcherObject* DisplayNode::eventParent() {
    if (!obj || !owner) return nullptr;
    if (player::DisplayObject* p = obj->parent()) return owner->nodeFor(*p);
    if (owner->runtime().root() == obj) return asDispatcher(owner->stageObject);
    return nullptr;
}

DisplayNode* nodeOf(const player::DisplayObject* obj) {
    if (!obj) return nullptr;
    auto* link = dynamic_cast<NodeLink*>(obj->scriptData());
    return link ? link->node : nullptr;
}

DisplayNode* asNode(const Value& v) { return v.isObject() ? dynamic_cast<DisplayNode*>(v.asObject()) : nullptr; }

} // namespace yx::avm2::bridge
