// The drawing methods and setMask reaching the player's clips.
#include "engine/avm1/bridge/DisplayAdapter.h"
#include "engine/player/MovieClip.h"

namespace yx::avm1::bridge {

void DisplayAdapter::draw(const DrawOp& op) {
    player::MovieClip* c = clip();
    if (!c) return;
    player::Drawing& d = c->editDrawing();
    using K = DrawOp::Kind;
    switch (op.kind) {
    case K::BeginFill:
        if (op.fill)
            d.beginFill(*op.fill, op.bitmap);
        else
            d.endFill();
        break;
    case K::EndFill: d.endFill(); break;
    case K::LineStyle: d.lineStyle(op.line); break;
    case K::LineFill:
        if (format::LineStyle* s = d.currentLineStyle()) {
            format::LineStyle changed = *s;
            changed.hasFill = op.fill.has_value();
            if (op.fill) changed.fill = *op.fill;
            d.lineStyle(changed);
        }
        break;
    case K::MoveTo: d.moveTo({op.x, op.y}); break;
    case K::LineTo: d.lineTo({op.x, op.y}); break;
    case K::CurveTo: d.curveTo({op.cx, op.cy}, {op.x, op.y}); break;
    case K::Clear: d.clear(); break;
    }
    c->changed();
}

bool DisplayAdapter::setMask(avm1::DisplayObject* mask) {
    auto* adapter = dynamic_cast<DisplayAdapter*>(mask);
    if (mask && !adapter) return false;
    player::DisplayObject* m = adapter ? &adapter->object() : nullptr;
    if (m == &obj_) return false;
    // A clip layer of the timeline masks by its clip depth alone: a script mask on it, or
    // made of it, changes nothing (and the would-be mask stays visible).
    if (obj_.clipDepth() > 0 || (m && m->clipDepth() > 0)) return true;
    obj_.setMaskObject(m);
    return true;
}

} // namespace yx::avm1::bridge
